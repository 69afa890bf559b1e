// The fields of free objects and tuples, and the free object as a value: a
// field that reads objects through a type or a link becomes a correlated
// select of them; any other field is an expression of the free context.
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/stmt/written_reads.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

// The order of attempts matters: a shape over a type, binding or link is taken first, then a
// data-changing sub-query, and what is left, plain sub-selects included, compiles as an
// expression. `statement_rows` reaches only that last case.
ir::IrExpr Compiler::free_object_field(const ShapeScope& shape_scope, const parse::Expr& value, bool statement_rows) {
    if (auto link = free_object_link_field(shape_scope, value)) return std::move(*link);
    if (const auto* sub = value.get_if<parse::Expr::SubQuery>()) {
        const auto kind = sub->stmt->kind();
        if (kind == parse::StmtKind::Insert || kind == parse::StmtKind::Update || kind == parse::StmtKind::Delete) {
            return dml_as_value(shape_scope, *sub->stmt);
        }
    }
    ExprContext free = ExprContext::free(shape_scope);
    free.statement_rows = statement_rows;
    return keys_listed_if_many(value, compile_expr_ctx(value, free));
}

// Takes only a shape over an absolute path, such as `User { name }` or `User.posts { title }`.
// None is no error: free_object_field then goes on to its other cases.
std::optional<ir::IrExpr> Compiler::free_object_link_field(const ShapeScope& shape_scope, const parse::Expr& value) {
    const auto* shape = value.get_if<parse::Box<parse::ShapeExpr>>();
    const auto* path = shape && (*shape)->expr ? (*shape)->expr->get_if<parse::Path>() : nullptr;
    if (path == nullptr || path->partial || path->steps.empty()) return std::nullopt;
    const auto* first = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    if (first == nullptr) return std::nullopt;
    // A first name that does not resolve must not end the compile here, since the value may still
    // be valid as another kind of expression.
    const auto root = unless_failed([&] { return &resolve_path_root(first->name); });
    if (!root) return std::nullopt;
    const schema::TypeDescriptor& type = **root;

    // With more steps the path select does the walking and this branch returns; the code after it
    // handles a lone name, whose rows are read directly.
    if (path->steps.size() > 1) {
        ir::IrPathSelect walk =
            compile_path_select_with_tail(shape_scope, parse::SelectStmt{}, *path, (*shape)->elements, false, 0, {});
        // A walk that crosses a multi-link reaches several objects from one: a list of them.
        if (walk_path_types(type, std::span(path->steps).subspan(1), 32).many) {
            return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(walk)});
        }
        return ir::build::object_path_subquery(std::move(walk));
    }
    const std::string qualified = schema::qualified_name(type);
    ir::IrSource source{.row_kind = ir::RowKind::objects_of(qualified), .from = row_source_from(first->name, type),
                        .alias = fresh_alias(), .poly = std::nullopt};
    source.poly = poly_fanout_for(qualified);
    std::vector<parse::ShapeElement> declared;
    // Only a binding of objects can bring a declared shape; for a plain type the list stays empty.
    // The inner `shape` hides the outer one just inside this test, and the elements compiled below
    // are again those of the field.
    if (cte_object_type(first->name)) {
        if (const auto* shape = scopes.find(first->name)->declared_shape()) declared = *shape;
    }
    // Declared ahead of the block so that the pointers outlive the guard, which ends before
    // `source` is moved into the select.
    std::vector<ir::IrShapePointer> pointers;
    {
        // A statement's own rows are read with the links it wrote.
        const ReadingWrites reading(*this, source);
        pointers = compile_shape(shape_scope.with_declared_shape(declared), (*shape)->elements, type, source.alias,
                                 type.module);
    }
    // A loop variable stands for the loop's one object, not every row of its type.
    std::optional<ir::IrExpr> filter;
    // For a loop variable `u`, `u { name }` reads the rows of its type where `id` equals the
    // variable's value.
    if (loop_object_type(first->name)) {
        filter = ir::build::eq(ir::build::col(source.alias, "id", "uuid"), for_var_ref(first->name));
    }
    return ir::build::object_subquery(
        ir::IrSelect::schema_bound(std::move(source), std::move(pointers), std::move(filter)));
}

// Names and values are filled in step, so position i of one belongs to position i of the other.
// The flag sets the row apart from a named tuple: the tuple code in free_select.cpp does not
// descend into rows that carry it.
ir::IrExpr Compiler::free_object_row(std::vector<ir::NamedIrExpr> fields) {
    ir::IrExpr::Row row;
    row.names.emplace();
    for (auto& [name, value] : fields) {
        row.names->push_back(std::move(name));
        row.elements.push_back(std::move(value));
    }
    row.is_free_object = true;
    return row;
}

// When the fields are known at compile time the field's own expression is returned: `a` of `{a :=
// 1, b := 2}` becomes 1, with no JSON read. Any other value, or a name not among the fields,
// becomes a JSON field read.
ir::IrExpr Compiler::project_free_object_field(ir::IrExpr value, std::string_view field) {
    if (auto fields = value.free_object_fields()) {
        for (const auto& [name, element] : *fields) {
            if (name == field) return *element;
        }
    }
    return ir::IrExpr::JsonbField{std::move(value), std::string(field)};
}

// Gives the name back only when it stands alone and denotes a set of objects, which
// statement_tuple_element uses to pair each object with its own tuple.
std::optional<std::string> Compiler::object_set_name(const parse::Expr& expr) {
    const auto* path = expr.get_if<parse::Path>();
    if (path == nullptr || path->partial || path->steps.size() != 1) return std::nullopt;
    const auto* n = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    if (n == nullptr) return std::nullopt;
    // Has to precede the binding test below, which turns away every binding with a `cte_type()`,
    // those of objects included.
    if (cte_object_type(n->name)) return n->name;
    const Binding* bound = scopes.find(n->name);
    // A binding hides a type of the same name: a loop variable called `User` gives none even where
    // a type `User` exists.
    if (bound != nullptr && (bound->is<Binding::LoopVar>() || bound->is<Binding::Value>() ||
                             bound->is<Binding::FnParam>() || bound->cte_type() != nullptr)) {
        return std::nullopt;
    }
    if (unless_failed([&] { return &resolve_type(n->name); })) return n->name;
    return std::nullopt;
}

}  // namespace zorva::compiler
