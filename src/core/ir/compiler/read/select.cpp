// A schema-bound select: the rows of one object type with a shape, a filter, an
// ordering, a page and a row lock. Interface types and types that others extend
// are read over the tables of all their implementors.
#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/read/not_a_step.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/ir/compiler/stmt/written_reads.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// The name the SQL writer gives the rows of a statement a select reads.
constexpr std::string_view kSelectedStatement = "_dml";

ir::IrLockClause lock_of(const parse::LockClause& lock) {
    static_assert(static_cast<int>(parse::LockStrength::KeyShare) == static_cast<int>(ir::IrLockStrength::KeyShare));
    static_assert(static_cast<int>(parse::LockWait::SkipLocked) == static_cast<int>(ir::IrLockWait::SkipLocked));
    return {static_cast<ir::IrLockStrength>(lock.strength), static_cast<ir::IrLockWait>(lock.wait)};
}

bool is_plain_splat(const parse::ShapeElement& e) {
    return e.splat &&
           (e.path.steps.empty() || !std::holds_alternative<parse::PathStep::TypeIntersection>(e.path.steps[0].node));
}

// The shape declared by the statement a select reads (a with-binding's, or the
// shape of the select inside a DML subject).
std::vector<parse::ShapeElement> dml_declared_shape(const parse::Stmt& dml) {
    const parse::Stmt* s = &dml;
    while (const auto* with = s->get_if<parse::WithStmt>()) s = with->stmt.get();
    const auto* select = s->get_if<parse::SelectStmt>();
    const auto* shape = select ? select->result.get_if<parse::Box<parse::ShapeExpr>>() : nullptr;
    if (shape == nullptr) return {};
    return (*shape)->elements;
}

}  // namespace

std::optional<std::string> Compiler::subject_name(const parse::Expr& subject) {
    const parse::Expr* e = &subject;
    if (const auto* shape = e->get_if<parse::Box<parse::ShapeExpr>>()) {
        if (!(*shape)->expr) return std::nullopt;
        e = &*(*shape)->expr;
    }
    const std::string* name = one_plain_name(*e);
    if (name == nullptr) return std::nullopt;
    return *name;
}

ir::IrSelect Compiler::compile_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                      const parse::Expr& subject, bool distinct) {
    // A select written over detached objects (`count((select detached User
    // filter .age > User.age))`) reads them apart: its own anchor takes the mark,
    // and the type's name in its clauses is the enclosing select's row.
    if (const auto* d = subject.get_if<parse::Expr::Detached>()) {
        bool mark = true;
        const ShapeScope marked = shape_scope.marked_detached(mark);
        return compile_select(marked, select, *d->expr, distinct);
    }
    if (auto united = try_compile_object_union_select(shape_scope, select, subject,
                                                      distinct)) return std::move(*united);
    if (auto loop = bind_mutating_loop_source(shape_scope, subject)) {
        return compile_select(shape_scope, select, *loop, distinct);
    }
    const SubjectParts parts = extract_type_and_shape(subject);
    const schema::TypeDescriptor& type = resolve_type(parts.type_name);
    std::string alias = fresh_alias();
    const auto name = subject_name(subject);
    // A statement selected inside a loop is a step of the whole statement (the
    // only place PostgreSQL writes), run once per iteration and read by it.
    std::optional<std::string> hoisted;
    if (parts.dml != nullptr && !loop_ctes.empty()) hoisted = hoist_selected_dml(shape_scope, *parts.dml);
    // Any other statement selected is written before its rows are read: what it
    // writes decides what the reads of its rows take.
    std::optional<ir::IrStmt> dml;
    if (parts.dml != nullptr && !hoisted) {
        // `(select (update …)) { … }`: the write the inner select reads is a step
        // of its own, which cannot be nested in this one.
        dml = hoist_binding_dml(compile_stmt(shape_scope, *parts.dml));
        refuse_as_step(*dml);
    }
    ir::IrSource::From rows = hoisted         ? cte_rows(*hoisted)
                              : parts.binding ? cte_rows(cte_sql_name(*parts.binding))
                              : name          ? row_source_from(*name, type)
                                              : table_of(type);
    const std::string qualified = schema::qualified_name(type);
    // A binding's rows carry their own type only when its statement gave it them
    // (an insert's rows are all of the type it wrote).
    bool typed_rows = !parts.binding || cte_rows_carry_type(cte_sql_name(*parts.binding));
    // So do the rows of a loop over a binding, which a loop variable reads.
    if (const auto* cte = std::get_if<ir::IrSource::Cte>(&rows); cte != nullptr && !parts.binding && !hoisted) {
        typed_rows = cte_rows_carry_type(cte->name);
    }
    ir::IrSource source{.row_kind = ir::RowKind::objects_of(qualified), .from = std::move(rows), .alias = alias,
                        .poly = typed_rows ? poly_fanout_for(qualified) : std::nullopt};

    std::vector<parse::ShapeElement> declared;
    if (parts.binding) {
        if (const auto* shape = scopes.find(*parts.binding)->declared_shape()) declared = *shape;
    } else if (parts.dml != nullptr) {
        declared = dml_declared_shape(*parts.dml);
    }

    // A splat also carries the computed elements the read statement declared.
    std::vector<parse::ShapeElement> carried;
    std::span<const parse::ShapeElement> elements = parts.elements;
    if (std::ranges::any_of(parts.elements, is_plain_splat)) {
        carried.assign(parts.elements.begin(), parts.elements.end());
        for (const auto& d : declared) {
            const std::string* n = single_step_name(d);
            if (!d.compexpr || n == nullptr) continue;
            const bool written = std::ranges::any_of(parts.elements, [&](const parse::ShapeElement& e) {
                const std::string* own = single_step_name(e);
                return !e.splat && own != nullptr && *own == *n;
            });
            if (written) continue;
            parse::ShapeElement plain;
            plain.path = parse::Path::relative(*n);
            carried.push_back(std::move(plain));
        }
        elements = carried;
    }
    // The shape of a loop variable's own object reads its walks (`u {
    // a := u.friends.age > 42 }`) as the object's own paths, as the shape of
    // the type does (`.friends.age > 42`): a set of values where it reads one,
    // each value quantified, read beside another walk as the walks pair.
    std::vector<parse::ShapeElement> own_paths;
    if (name && loop_object_type(*name) &&
        std::ranges::any_of(elements, [](const parse::ShapeElement& e) { return e.compexpr.has_value(); })) {
        own_paths.assign(elements.begin(), elements.end());
        for (auto& e : own_paths) {
            if (e.compexpr) e.compexpr = rewrite_abs_to_partial(*e.compexpr, *name);
        }
        elements = own_paths;
    }

    ir::IrSelect out;
    std::vector<ir::IrShapePointer> shape;
    {
        // Reads of a statement's own rows see its writes.
        std::optional<ir::IrStmt> written = dml;
        std::optional<ReadingWrites> reading;
        if (written) {
            reading.emplace(*this, source, kSelectedStatement, *written);
        } else {
            reading.emplace(*this, source);
        }
        Pushed anchor(anchors, SelectAnchor{.type_name = type.name, .qualified_name = qualified, .alias = alias,
                                            .declaring = std::nullopt, .detached = shape_scope.take_detached()});
        shape = compile_shape(shape_scope.with_declared_shape(declared), elements, type, alias, type.module);
        // The clauses may read the select's computed elements by name.
        for (const auto& e : parts.elements) {
            if (e.compexpr) declared.push_back(e);
        }
        const ShapeScope in_clauses = shape_scope.with_declared_shape(declared);
        const ExprContext ctx = ExprContext::bound(type, alias, in_clauses);
        if (select.filter) out.filter = compile_filter(*select.filter, ctx);
        out.order_by = compile_order_by(select.order_by, ctx, shape);
        if (select.offset) out.offset = compile_expr_ctx(*select.offset, ctx);
        if (select.limit) out.limit = compile_expr_ctx(*select.limit, ctx);
    }
    // A loop variable selects the loop's one object.
    if (name && loop_object_type(*name)) {
        std::vector<ir::IrExpr> conditions;
        if (out.filter) conditions.push_back(std::move(*out.filter));
        conditions.push_back(ir::build::eq(ir::build::col(alias, "id", "uuid"), for_var_ref(*name)));
        out.filter = and_conditions(std::move(conditions));
    }
    if (hoisted) {
        auto def = std::ranges::find_if(output.cte_defs, [&](const ir::IrCteDef& d) { return d.name == *hoisted; });
        typed_rows = rows_carry_type(def->stmt);
        if (!typed_rows) source.poly.reset();
    } else if (dml) {
        // The links the reads took as the statement writes them: its link
        // writes hand on the rows they add.
        CteFacts* selected = scopes.ctes().find(kSelectedStatement);
        if (selected != nullptr && std::exchange(selected->read_back, false)) hand_on_own_read_back_links(*dml);
        out.dml_source = std::move(*dml);
        // The statement's rows: those of an interface's implementors carry each
        // its type, an insert's are all of the type it wrote.
        typed_rows = rows_carry_type(**out.dml_source);
        if (!typed_rows) source.poly.reset();
    }

    const bool fans_out = type.abstract_ || has_subtypes(type);
    if (select.lock) {
        if (distinct) {
            fail(type_err("FOR UPDATE/SHARE cannot be combined with DISTINCT — Postgres can't guarantee the result rows "
                          "map 1:1 to physical table rows"));
        }
        if (fans_out) {
            fail(type_err("FOR UPDATE/SHARE cannot be used on an interface type — its rows span multiple underlying "
                          "tables, which a single locking clause can't target"));
        }
        if (parts.dml != nullptr) {
            fail(type_err("FOR UPDATE/SHARE cannot be used on SELECT (INSERT/UPDATE/DELETE …) — there's nothing left "
                          "to lock once the DML has already run"));
        }
        out.lock = lock_of(*select.lock);
    }
    if (fans_out && typed_rows) {
        out.polymorphic = true;
        out.poly_implementors = find_poly_implementors(qualified);
        out.poly_columns = poly_dml_columns(type);
    }
    out.rows.emplace_back(ir::IrRowSource::Bound{std::move(source), std::move(shape)});
    out.distinct = distinct;
    return out;
}

}  // namespace zorva::compiler
