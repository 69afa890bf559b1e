// Expressions that build several values at once: tuples, named tuples, arrays,
// set literals, `except` and `intersect`, and shapes standing where a value is
// expected (free objects, shapes over unions and coalesces of relative paths).
#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "common/left_spine.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/debug.hpp"
#include "core/ir/may_be_empty.hpp"
#include "core/ir/present_collection.hpp"
#include "core/ir/row_calls.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

[[noreturn]] void not_valid_here() {
    fail(Compiler::type_err("shapes and set literals are not valid in expression context"));
}

const std::string& simple_pointer_name(const parse::ShapeElement& element) {
    const auto* n = element.path.steps.size() == 1 ? std::get_if<parse::PathStep::Name>(&element.path.steps[0].node)
                                                   : nullptr;
    if (!n) fail(Compiler::type_err("expected a simple pointer name in shape element"));
    return n->name;
}

bool is_dml(const parse::Expr& value) {
    const auto* sub = value.get_if<parse::Expr::SubQuery>();
    if (!sub) return false;
    const auto kind = sub->stmt->kind();
    return kind == parse::StmtKind::Insert || kind == parse::StmtKind::Update || kind == parse::StmtKind::Delete;
}

// The first name of an absolute path, when it starts with one.
const std::string* absolute_head(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    if (!path || path->partial || path->steps.empty()) return nullptr;
    const auto* n = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    return n ? &n->name : nullptr;
}

// Whether a value may be missing: a column that may be empty, a sub-select,
// a parameter, a binding, an operator or a call over one, an array or tuple
// built of one. Literals and what is built of them alone are there; a set is
// read value by value, never as one missing value.
bool reads_missing(const ir::IrExpr& e, const std::function<bool(const ir::IrExpr::ColumnRef&)>& required) {
    const auto any = [&](const std::vector<ir::IrExpr>& values) {
        return std::ranges::any_of(values, [&](const ir::IrExpr& v) { return reads_missing(v, required); });
    };
    if (yields_array(e)) return false;
    if (const auto* col = e.get_if<ir::IrExpr::ColumnRef>()) return col->column != "id" && !required(*col);
    if (e.is<ir::IrExpr::Null>() || e.is<ir::IrExpr::Subquery>()) return true;
    // A walk may reach nothing; an aggregate of what it reaches is one value all
    // the same, where the aggregate has one over nothing (a count, a sum).
    if (e.is<ir::IrExpr::PathSubquery>()) return ir::may_be_empty(e);
    if (const auto* cast = e.get_if<ir::Box<ir::IrTypeCast>>()) return reads_missing((*cast)->expr, required);
    if (const auto* u = e.get_if<ir::Box<ir::IrUnaryOp>>()) {
        return (*u)->op != parse::UnaryOpKind::Exists && reads_missing((*u)->operand, required);
    }
    if (const auto* b = e.get_if<ir::Box<ir::IrBinOp>>()) {
        const auto spine = left_spine(**b);
        for (const ir::IrBinOp* op : spine) {
            if (reads_missing(op->right, required)) return true;
            // `??` has a value where its last operand has one.
            if (op->op == parse::BinOpKind::Coalesce) return false;
        }
        return reads_missing(spine.back()->left, required);
    }
    if (const auto* call = e.get_if<ir::IrFunctionCall>()) {
        // A range of bounds that have no value is the unbounded range.
        if (call->return_pg_type && call->return_pg_type->ends_with("range")) return false;
        // The rows of a set-returning call are values of a set, which holds no
        // empty one: over a missing argument it gives no row at all.
        if (call->gives_rows || ir::unpacks_array(e)) return false;
        return call->may_give_none || any(call->args);
    }
    if (const auto* row = e.get_if<ir::IrExpr::Row>()) return !row->is_free_object && any(row->elements);
    if (const auto* array = e.get_if<ir::IrExpr::Array>()) return any(array->elements);
    // A member of a stored tuple, read in place, may have no value.
    if (const auto* member = e.get_if<ir::IrExpr::CompositeField>()) {
        return member->expr->is<ir::IrExpr::ColumnRef>() || reads_missing(*member->expr, required);
    }
    // None only when the statement runs: a parameter bound to none, a binding,
    // a key or an element a value does not hold, a conditional choosing none.
    return ir::may_be_empty(e);
}

bool strict_operator(parse::BinOpKind op) noexcept {
    using K = parse::BinOpKind;
    switch (op) {
        case K::Add: case K::Sub: case K::Mul: case K::Div: case K::FloorDiv: case K::Mod: case K::Pow:
        case K::Eq: case K::Ne: case K::Lt: case K::Le: case K::Gt: case K::Ge:
        case K::Like: case K::Ilike: case K::NotLike: case K::NotIlike: return true;
        default: return false;
    }
}

// The tests that a value that may be missing is there, each of as little as
// the value lets it be, so that no operand is written, and computed, again (a
// sequence's next value beside a parameter): an operator that has no value
// where an operand has none is there where its operands are, an array or tuple
// built here where its own condition holds; anything else is tested whole.
void presence_tests(const ir::IrExpr& e, const std::function<bool(const ir::IrExpr::ColumnRef&)>& required,
                    std::vector<ir::IrExpr>& out) {
    // A parameter written without a cast has no type the server could test it
    // by alone: it is taken as there, as its text would be.
    if (e.is<ir::IrExpr::Param>() || !reads_missing(e, required)) return;
    if (ir::present_collection(e) != nullptr) {
        out.push_back((*e.get_if<ir::Box<ir::IrIfElse>>())->condition);
        return;
    }
    // One taken out of that test is never null: it is there where each of its
    // elements is (`([max(<int64>{})], 1)` has no value).
    const auto* array = e.get_if<ir::IrExpr::Array>();
    const auto* row = e.get_if<ir::IrExpr::Row>();
    if (array != nullptr || (row != nullptr && !row->is_free_object)) {
        for (const auto& element : array != nullptr ? array->elements : row->elements) {
            presence_tests(element, required, out);
        }
        return;
    }
    const ir::IrExpr* operand = nullptr;
    if (const auto* cast = e.get_if<ir::Box<ir::IrTypeCast>>()) operand = &(*cast)->expr;
    if (const auto* u = e.get_if<ir::Box<ir::IrUnaryOp>>();
        u != nullptr && ((*u)->op == parse::UnaryOpKind::Minus || (*u)->op == parse::UnaryOpKind::Not)) {
        operand = &(*u)->operand;
    }
    // A cast of a column or a parameter is tested as it is, typed.
    if (operand != nullptr && (operand->is<ir::Box<ir::IrBinOp>>() || operand->is<ir::Box<ir::IrUnaryOp>>() ||
                               e.is<ir::Box<ir::IrUnaryOp>>())) {
        presence_tests(*operand, required, out);
        return;
    }
    if (const auto* b = e.get_if<ir::Box<ir::IrBinOp>>()) {
        const auto spine = left_spine(**b);
        // An operand that is a parameter without a cast takes its type from the
        // operator: the operator is tested whole.
        const bool untyped = spine.back()->left.is<ir::IrExpr::Param>() ||
                             std::ranges::any_of(spine, [](const ir::IrBinOp* op) { return op->right.is<ir::IrExpr::Param>(); });
        if (!untyped && std::ranges::all_of(spine, [](const ir::IrBinOp* op) { return strict_operator(op->op); })) {
            presence_tests(spine.back()->left, required, out);
            for (const ir::IrBinOp* op : spine) presence_tests(op->right, required, out);
            return;
        }
    }
    out.push_back(ir_is_not_null(e));
}


}  // namespace

// An array or a tuple one of whose elements has no value has none itself (it
// is built of one value of each element), never one that holds a null. One
// built of the rows of a set-returning call, which CASE does not take, has no
// row where an element has no value: each set it reads is read only then.
ir::IrExpr Compiler::present_when_complete(ir::IrExpr built) const {
    const std::vector<ir::IrExpr>* elements = nullptr;
    if (const auto* row = built.get_if<ir::IrExpr::Row>(); row != nullptr && !row->is_free_object) {
        elements = &row->elements;
    } else if (const auto* array = built.get_if<ir::IrExpr::Array>()) {
        elements = &array->elements;
    }
    if (elements == nullptr) return built;
    auto all = elements_present(*elements);
    if (!all) return built;
    if (ir::runs_row_call(built)) {
        rows_only_where(*all, built);
        return built;
    }
    return ir::build::if_else(std::move(*all), std::move(built), ir::build::null());
}


// The combinations leave out an element that has no value, as a missing value
// combines with none: no condition of the tuple's own is kept.
ir::IrExpr Compiler::tuples_of_sets(ir::IrExpr tuple) {
    std::vector<ir::IrExpr> operands;
    operands.push_back(std::move(tuple));
    return per_value_of_tuples(std::move(operands), [](std::vector<ir::IrExpr> v) { return std::move(v.front()); });
}

// A tuple is built of one value of each of its elements, a tuple inside it
// too: the sets among all of them are read value by value together (never a
// set of tuples unnested again, whose records the server cannot take apart).
ir::IrExpr Compiler::per_value_of_tuples(std::vector<ir::IrExpr> operands, const ValueBuilder& build) {
    std::vector<ir::IrExpr*> leaves;
    for (ir::IrExpr& operand : operands) {
        if (tuple_holds_set(operand)) tuple_leaves(operand, leaves);
    }
    std::vector<ir::IrExpr> values;
    values.reserve(leaves.size());
    for (ir::IrExpr* leaf : leaves) values.push_back(std::move(*leaf));
    // Each combination fills the leaves of a copy of the operands.
    return per_value(std::move(values), [&](std::vector<ir::IrExpr> v) {
        for (std::size_t i = 0; i < leaves.size(); ++i) *leaves[i] = std::move(v[i]);
        return build(operands);
    });
}

std::optional<ir::IrExpr> Compiler::elements_present(std::span<const ir::IrExpr> elements) const {
    const auto required = [this](const ir::IrExpr::ColumnRef& column) { return is_required_column(column); };
    std::vector<ir::IrExpr> present;
    for (const auto& e : elements) presence_tests(e, required, present);
    // A value two elements read (`($a + 1, $a * 2)`) is tested once.
    std::vector<std::string> seen;
    std::erase_if(present, [&](const ir::IrExpr& test) {
        std::string text = ir::debug_text(test);
        if (std::ranges::find(seen, text) != seen.end()) return true;
        seen.push_back(std::move(text));
        return false;
    });
    return and_conditions(std::move(present));
}

ir::IrExpr Compiler::compile_tuple(const parse::Expr::Tuple& tuple, const ExprContext& ctx) {
    return present_when_complete(ir::IrExpr::Row{.elements = compile_expr_list(tuple.elements, ctx),
                                                 .names = std::nullopt, .is_free_object = false});
}

ir::IrExpr Compiler::compile_named_tuple(const parse::Expr::NamedTuple& tuple, const ExprContext& ctx) {
    ir::IrExpr::Row row;
    row.names.emplace();
    for (const auto& [name, value] : tuple.elements) {
        row.names->push_back(name);
        row.elements.push_back(compile_expr_ctx(value, ctx));
    }
    return present_when_complete(std::move(row));
}

// An array's element is one value: a walk is read as one, and so is any other
// set (a binding's values), also where it is an element of a tuple the array
// holds, whose elements are asked again whether each is there.
ir::IrExpr Compiler::array_element(ir::IrExpr element) const {
    if (!tuple_holds_set(element)) {
        element = set_walk_as_scalar(std::move(element));
        return yields_array(element) && !gathers_objects(element) ? one_value_of_set(std::move(element)) : element;
    }
    ir::IrExpr built = ir::take_built(std::move(element));
    for (auto& e : built.get_if<ir::IrExpr::Row>()->elements) e = array_element(std::move(e));
    return present_when_complete(std::move(built));
}

// A statement's array over a set is one array per value of it: the set's values
// are rows where the array stands, as a set-returning call's are.
ir::IrExpr Compiler::array_element_rows(ir::IrExpr element) {
    if (tuple_holds_set(element)) element = tuples_of_sets(std::move(element));
    if (!yields_array(element) || gathers_objects(element)) return element;
    return unnest_set(std::move(element));
}

ir::IrExpr Compiler::compile_array(const parse::Expr::Array& array, const ExprContext& ctx) {
    ir::IrExpr::Array out;
    out.elements.reserve(array.elements.size());
    for (const auto& e : array.elements) out.elements.push_back(compile_expr_ctx(e, ctx));
    // One element that is a set makes the statement's array one per value; of
    // two or more, each is read as one value (one array per combination is
    // not built).
    const auto sets = std::ranges::count_if(out.elements, [](const ir::IrExpr& e) {
        return (yields_array(e) && !gathers_objects(e)) || tuple_holds_set(e) ||
               ir::runs_row_call(e);
    });
    for (auto& element : out.elements) {
        element = ctx.statement_rows && sets == 1 ? array_element_rows(std::move(element))
                                                  : array_element(std::move(element));
    }
    // Rows of two sets in one row would be read in step, the first value of
    // each together, where the arrays are one per combination.
    if (std::ranges::count_if(out.elements, [](const ir::IrExpr& e) { return ir::runs_row_call(e); }) > 1) {
        fail(type_err("an array of two elements that are sets is not supported; make the arrays in a `for` loop "
                      "over one of the sets"));
    }
    // The array's type is its first element's: float literals beside a decimal
    // are decimals, where the server would make every element a float.
    const auto first = out.elements.empty() ? std::nullopt : infer_ir_type(out.elements.front());
    if (first == "numeric") {
        for (auto& e : out.elements) {
            if (infer_ir_type(e) == kFloatLiteral) e = ir::build::cast(std::move(e), "numeric");
        }
    }
    return present_when_complete(std::move(out));
}

ir::IrExpr Compiler::compile_set(const parse::Expr::Set& set, const ExprContext& ctx) {
    if (set.elements.empty()) return ir::IrExpr::Null{};
    // A set of one value is that value, wherever it stands.
    if (set.elements.size() == 1) return compile_expr_ctx(set.elements.front(), ctx);
    if (!ctx.is_free()) not_valid_here();
    std::vector<ir::IrExpr> values = compile_expr_list(set.elements, ctx);
    if (values.size() > 1) fail(type_err("multi-element set literal is not supported in free SELECT context"));
    return std::move(values.front());
}

ir::IrExpr Compiler::compile_set_op(ir::SetOpKind op, const parse::Expr& left, const parse::Expr& right,
                                    const ExprContext& ctx) {
    ir::IrExpr l = compile_expr_ctx(left, ctx);
    ir::IrExpr r = compile_expr_ctx(right, ctx);
    // The objects of a walk that may reach several are the rows of the
    // operand, by their ids, not one value of a scalar sub-select.
    for (ir::IrExpr* operand : {&l, &r}) {
        object_walk_as_set(*operand);
        objects_by_id(*operand);
    }
    return ir::IrExpr::SetOp{.op = op, .left = std::move(l), .right = std::move(r), .mode = {ir::SetOpMode::Array{}}};
}

ir::IrExpr Compiler::compile_shape_expr(const parse::ShapeExpr& shape, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    if (!shape.expr) return compile_free_object_value(shape, ctx);
    const parse::Expr& source = *shape.expr;
    const std::string* head = absolute_head(source);
    const auto* path = source.get_if<parse::Path>();

    // Sub-selects and with-bindings are read by the select compiler.
    if (head && path->steps.size() == 1 && is_value_binding(*head)) return compile_value_binding_shape(*head, shape, ctx);
    if (!ctx.is_free()) {
        if (auto value = try_compile_relative_paths_shape(shape, ctx)) return std::move(*value);
    }
    const parse::Expr* innermost = &source;
    while (const auto* field = innermost->get_if<parse::Expr::FieldAccess>()) innermost = field->expr.get();
    if (const auto* sub = innermost->get_if<parse::Expr::SubQuery>()) {
        if (innermost == &source) {
            if (auto value = shape_over_subquery(shape_scope, *sub->stmt, shape.elements)) return std::move(*value);
        } else {
            std::vector<std::string> fields;
            for (const auto* x = &source; const auto* f = x->get_if<parse::Expr::FieldAccess>(); x = f->expr.get()) {
                fields.push_back(f->field);
            }
            std::ranges::reverse(fields);
            return compile_subquery_expr(*sub->stmt, fields, ctx, shape.elements);
        }
    }
    if (head && (cte_object_type(*head) || loop_object_type(*head))) {
        if (auto value = free_object_link_field(shape_scope, parse::Expr(shape))) return std::move(*value);
    }
    not_valid_here();
}

ir::IrExpr Compiler::compile_free_object_value(const parse::ShapeExpr& shape, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    std::vector<ir::NamedIrExpr> fields;
    for (const auto& element : shape.elements) {
        const std::string& name = simple_pointer_name(element);
        if (!element.compexpr) fail(type_err("free object field must have a value expression (':= expr')"));
        const parse::Expr& value = *element.compexpr;
        if (is_dml(value)) {
            fields.emplace_back(name, dml_as_value(shape_scope, *value.get_if<parse::Expr::SubQuery>()->stmt));
            continue;
        }
        auto link = free_object_link_field(shape_scope, value);
        fields.emplace_back(name, link ? std::move(*link) : free_object_tuple_field(name, compile_expr_ctx(value, ctx)));
    }
    return free_object_row(std::move(fields));
}

// `b { x, y := 2 }` over a binding of a free object: `x` is read from the
// binding, `y` computed here.
ir::IrExpr Compiler::compile_value_binding_shape(const std::string& binding, const parse::ShapeExpr& shape,
                                                 const ExprContext& ctx) {
    std::vector<ir::NamedIrExpr> fields;
    for (const auto& element : shape.elements) {
        const std::string& name = simple_pointer_name(element);
        if (element.compexpr) {
            fields.emplace_back(name, compile_expr_ctx(*element.compexpr, ctx));
            continue;
        }
        auto field = resolve_cte_field_chain(binding, std::span(&name, 1));
        if (!field) fail(type_err(fmt::format("free object '{}' has no field '{}'", binding, name)));
        fields.emplace_back(name, std::move(*field));
    }
    return free_object_row(std::move(fields));
}

std::optional<ir::IrExpr> Compiler::try_compile_relative_paths_shape(const parse::ShapeExpr& shape,
                                                                     const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const schema::TypeDescriptor& subject = *ctx.subject_type;
    if (auto branches = union_of_relative_paths(*shape.expr)) {
        // Two branches of one object each are already two objects.
        ir::IrExpr::ObjectPathUnion out{.branches = {}, .limit = std::nullopt,
                                        .multi = branches->size() > 1 || relative_paths_reach_many(subject, *branches)};
        for (const parse::Path* branch : *branches) {
            out.branches.push_back(relative_branch_select(shape_scope, subject, ctx.alias, *branch, shape.elements));
        }
        return ir::IrExpr(std::move(out));
    }
    if (const auto* ie = shape.expr->get_if<parse::Box<parse::IfElse>>()) {
        if (auto objects = try_conditional_objects(**ie, shape.elements, ctx)) return objects;
    }
    if (auto branches = coalesce_of_relative_paths(*shape.expr)) {
        const bool multi = relative_paths_reach_many(subject, *branches);
        return ir::IrExpr(ir::IrExpr::ObjectPathUnion{
            .branches = coalesce_path_branches(shape_scope, subject, ctx.alias, *branches,
                                               shape.elements), .limit = std::nullopt,
            .multi = multi});
    }
    return std::nullopt;
}

}  // namespace zorva::compiler
