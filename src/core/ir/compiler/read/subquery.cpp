// A parenthesised statement standing where a value is expected: its `with`
// bindings become statement-level CTEs, and the shape of its result decides
// the value's form (a plain value, a correlated path, one object or an array
// of them, a key).
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/read/at_most_one.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {


// Dispatches a sub-statement through a fixed series of tests and returns at the first form that
// fits. `with` blocks are peeled off first, since the body looks their names up in the scopes
// filled by the hoisting; then come detached marks, shapes, paths, value sets and plain
// expressions. Paths meet in one method that appends the fields read off the parentheses and
// weighs limit, filter and walk to choose between a single value and an array. CTEs made on the
// way are registered in the scopes and appended to the shared output. The last methods put a shape
// onto a statement or turn its rows into an array source.
const parse::Expr& without_detached(const parse::Expr& e) {
    const parse::Expr* x = &e;
    while (const auto* d = x->get_if<parse::Expr::Detached>()) x = d->expr.get();
    return *x;
}

// Recognises just the integer literal 1. A parameter or a computed limit that happens to equal 1
// is not recognised, so the caller treats the rows as possibly many.
bool is_literal_one(const std::optional<ir::IrExpr>& e) {
    const auto* lit = e ? e->get_if<ir::IrLiteral>() : nullptr;
    const auto* n = lit ? std::get_if<std::int64_t>(&lit->value) : nullptr;
    return n != nullptr && *n == 1;
}

// The array a statement of values unnests as its one row source, each value
// once for a distinct statement, when the statement adds no clause of its own.
std::optional<ir::IrExpr> unnested_set(ir::IrStmt& compiled) {
    auto* s = compiled.get_if<ir::IrSelect>();
    // A filter, order, offset or limit acts on the unnested rows, so handing back the bare array
    // would lose its effect.
    if (s == nullptr || s->rows.size() != 1 || s->filter || !s->order_by.empty() || s->offset || s->limit) {
        return std::nullopt;
    }
    auto* free = s->rows.front().get_if<ir::IrFreeExpr>();
    auto* scalar = free != nullptr ? free->get_if<ir::IrFreeExpr::Scalar>() : nullptr;
    auto* call = scalar != nullptr ? scalar->value.get_if<ir::IrFunctionCall>() : nullptr;
    // The call has to be a plain `unnest` of one array; with an SQL template of its own, the name
    // no longer tells what is emitted.
    if (call == nullptr || call->name != "unnest" || call->sql_template || call->args.size() != 1 ||
        !yields_array(call->args.front())) {
        return std::nullopt;
    }
    // The array is moved out of `compiled`, which must not be used as a statement after a success;
    // when none is returned it is left untouched.
    if (!s->distinct) return std::move(call->args.front());
    return distinct_set(std::move(call->args.front()));
}

[[noreturn]] void shape_not_valid() {
    fail(Compiler::type_err("a sub-select with a shape is not valid in expression context — assign it to a computed "
                            "pointer instead, or project a property off it, e.g. '(select .emails limit 1).address'"));
}

// A clause the chosen form has no place for: refused rather than dropped.
[[noreturn]] void clause_not_supported(std::string_view clause, std::string_view form) {
    fail(Compiler::type_err(fmt::format("{} is not supported on {}", clause, form)));
}

}  // namespace

// Returns the error instead of raising it, so the caller passes it to `fail`. Kinds without
// wording of their own keep the general phrase set at the start.
error::VexlError Compiler::subquery_expr_err(parse::StmtKind kind) {
    std::string_view what = "this sub-statement";
    switch (kind) {
        case parse::StmtKind::Insert: what = "an insert"; break;
        case parse::StmtKind::Update: what = "an update"; break;
        case parse::StmtKind::Delete: what = "a delete"; break;
        case parse::StmtKind::Group: what = "a `group`"; break;
        case parse::StmtKind::With: what = "a `with` block"; break;
        case parse::StmtKind::For: what = "a `for` loop"; break;
        case parse::StmtKind::Select:
        case parse::StmtKind::Analyze: break;
    }
    return type_err(fmt::format("{} cannot stand in for a value — a sub-statement is only valid in expression position "
                                "as a select over a path, e.g. '(select .emails filter .primary limit 1).address'",
                                what));
}

// Bindings are taken in the order written, so a later one can read an earlier one that is already
// registered. The two calls tried first may take a binding over, and then no CTE is made for it
// here.
void Compiler::hoist_subquery_bindings(const parse::WithStmt& with, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    for (const auto& binding : with.aliases) {
        if (bind_inline_if_correlated(binding.name, binding.expr, ctx)) continue;
        if (bind_group(shape_scope, binding.name, binding.expr)) continue;
        const Binding* bound = scopes.find(binding.name);
        const Binding::Cte* met = bound != nullptr ? bound->cte() : nullptr;
        // Sameness is judged on the written expression, not on the compiled statement. An equal
        // one reuses the existing CTE; a different one under the same name is refused, because
        // both would live in one statement.
        if (met != nullptr && met->written) {
            // The same binding met again (a computed pointer read twice) is already a CTE.
            if (*met->written == binding.expr) continue;
            fail(type_err(fmt::format(
                "two different `with` bindings named '{}' end up in one statement; rename one of them", binding.name)));
        }
        auto [stmt, loop] = compile_binding_in_scope(shape_scope, binding.expr);
        // The name in SQL is claimed separately from the binding's name: `register_cte` is given
        // both, and later lookups go by the binding's name.
        std::string cte = claim_cte_sql_name(binding.name);
        std::optional<std::string> correlation = correlate(cte, loop);
        ir::RowKind kind = register_cte(binding.name, cte, stmt);
        // This lookup relies on the registration just above, as its result is dereferenced without
        // a test. Recording the source text here is what lets a second meeting of the binding be
        // recognised.
        scopes.find(binding.name)->cte()->written = binding.expr;
        output.cte_defs.push_back(
            ir::IrCteDef{std::move(cte), std::move(stmt), std::move(kind), std::move(correlation)});
    }
}

// `fields` holds the names read off the closing parenthesis in the order written, so `(select
// …).a.b` passes `a`, `b`; `shape` holds the elements to read on the resulting objects. The tests
// below overlap, so moving one can change which form a statement takes.
ir::IrExpr Compiler::compile_subquery_expr(const parse::Stmt& stmt, std::span<const std::string> fields,
                                           const ExprContext& ctx, std::span<const parse::ShapeElement> shape) {
    const ShapeScope& shape_scope = *ctx.shape;
    if (const auto* with = stmt.get_if<parse::WithStmt>()) {
        // The bindings have to be in scope before the body is compiled. Nested `with` blocks are
        // peeled one per call, from the outermost inwards.
        hoist_subquery_bindings(*with, ctx);
        return compile_subquery_expr(*with->stmt, fields, ctx, shape);
    }
    const auto* select = stmt.get_if<parse::SelectStmt>();
    // A sub-select over detached objects reads them apart, as a select
    // statement does: its own anchor takes the mark. Once set, the mark is left
    // for that anchor.
    if (select != nullptr && select->result.is<parse::Expr::Detached>() &&
        (shape_scope.detached == nullptr || !*shape_scope.detached)) {
        // The local mark lives until the recursive call returns. That call finds the mark set and
        // skips this block, which is what ends the recursion.
        bool mark = true;
        const ShapeScope marked = shape_scope.marked_detached(mark);
        return compile_subquery_expr(stmt, fields, ctx.under(marked), shape);
    }
    if (select == nullptr) {
        const bool dml = stmt.is<parse::InsertStmt>() || stmt.is<parse::UpdateStmt>() || stmt.is<parse::DeleteStmt>();
        // A data-changing statement is accepted only with a field read off it and outside any
        // enclosing object; a bare `(insert …)` or one inside a row's context is refused.
        if (!dml || fields.empty() || !ctx.is_free()) fail(subquery_expr_err(stmt.kind()));
        // `(insert …).id`: the statement's rows, read from its CTE.
        ir::IrStmt compiled = compile_stmt(shape_scope, stmt);
        std::string name = fresh_nested_cte_name();
        // Registration and the note on the written binding both read the compiled statement, so
        // they come before it is moved into the CTE list.
        ir::RowKind type = register_cte(name, name, compiled);
        note_written_binding(name, compiled);
        output.cte_defs.push_back(ir::IrCteDef{name, std::move(compiled), std::move(type), std::nullopt});
        // The read becomes an ordinary path that starts at the CTE: `(insert …).id` turns into the
        // CTE's name followed by the step `id`.
        parse::Path path = parse::Path::absolute(std::move(name));
        for (const auto& f : fields) path.steps.push_back(parse::PathStep{parse::PathStep::Name{f}});
        return compile_free_path(shape_scope, path);
    }
    const parse::Expr& result = select->result;
    if (fields.empty()) {
        // A shape over a parenthesised `group` yields an array of its groups. If the statement
        // compiles to something else, the tests below still get their turn.
        if (const auto* s = result.get_if<parse::Box<parse::ShapeExpr>>();
            s && (*s)->expr && (*s)->expr->is<parse::Expr::SubQuery>() &&
            (*s)->expr->get_if<parse::Expr::SubQuery>()->stmt->is<parse::GroupStmt>()) {
            ir::IrStmt compiled = compile_stmt(shape_scope, stmt);
            if (auto* group = compiled.get_if<ir::IrGroup>()) {
                return ir::build::array_from(ir::IrArraySource::Group{std::move(*group)});
            }
        }
    }

    // The tests below look through the detached wrapper, but the unmodified-select case further
    // down compiles `result` itself, so the wrapper is still seen there.
    const parse::Expr& r = without_detached(result);
    if (const auto* s = r.get_if<parse::Box<parse::ShapeExpr>>(); s && (*s)->expr) {
        // The branches are relative paths, so a union is taken here only when there is an
        // enclosing object to start them from.
        if (auto paths = union_of_relative_paths(*(*s)->expr); paths && !ctx.is_free()) {
            return compile_subquery_union(*select, *paths, (*s)->elements, fields, ctx, shape);
        }
        if (const auto* p = (*s)->expr->get_if<parse::Path>()) {
            const auto& elements = (*s)->elements;
            // Empty braces add nothing to read, so the path is handled as if it had no shape.
            if (elements.empty()) return compile_subquery_path(*select, *p, fields, ctx, shape);
            // True when the shape merely renames relative paths, as in `.friends { f := .friends
            // }`. Such a shape can be dissolved: its names are replaced by the paths they stand
            // for and the select is compiled over the bare path.
            const bool all_aliases = std::ranges::all_of(elements, [](const parse::ShapeElement& e) {
                return e.compexpr && e.path.steps.size() == 1 &&
                       std::holds_alternative<parse::PathStep::Name>(e.path.steps[0].node) &&
                       e.compexpr->is<parse::Path>() && e.compexpr->get_if<parse::Path>()->partial;
            });
            if (all_aliases) {
                ShapeAliases aliases;
                for (const auto& e : elements) {
                    aliases.emplace_back(std::get<parse::PathStep::Name>(e.path.steps[0].node).name,
                                         e.compexpr->get_if<parse::Path>()->steps);
                }
                // The substitution edits a copy, as `select` is const and still belongs to the
                // caller. Offset and limit are carried over as written.
                parse::SelectStmt through = *select;
                if (through.filter) through.filter = substitute_shape_aliases(*through.filter, aliases);
                for (auto& item : through.order_by) item.expr = substitute_shape_aliases(item.expr, aliases);
                    std::vector<parse::PathStep> steps;
                // One field may give several steps: with `f := .friends.name`, reading `.f`
                // appends `friends` and `name`. A field that matches no alias is appended under
                // its own name. The result travels as `field_steps`, so `fields` is passed empty
                // to avoid appending them twice.
                for (const auto& f : fields) {
                    auto alias = std::ranges::find_if(aliases, [&](const auto& a) { return a.first == f; });
                    if (alias == aliases.end()) {
                        steps.push_back(parse::Path::relative(f).steps.front());
                    } else {
                        steps.insert(steps.end(), alias->second.begin(), alias->second.end());
                    }
                }
                return compile_subquery_path(through, *p, {}, ctx, shape, steps);
            }
            if (!fields.empty()) {
                // The returned value is read from the path alone. The shape's elements are
                // compiled separately and contribute nothing to it.
                ir::IrExpr read = compile_subquery_path(*select, *p, fields, ctx, shape);
                compile_unread_shape(*(*s)->expr, elements, ctx);
                return read;
            }
            // A shape with no field read off it is accepted here just over a single plain name; a
            // longer path falls to the error below.
            if (const std::string* n = one_plain_name(*p)) return compile_subquery_object_select(shape_scope, *select,
                                                                                                 *n, r);
            shape_not_valid();
        }
    }
    if (const auto* p = r.get_if<parse::Path>()) return compile_subquery_path(*select, *p, fields, ctx, shape);
    // `(select distinct v …)` over a with-binding of values: each value once.
    if (const auto* u = r.get_if<parse::Box<parse::UnaryOp>>();
        u != nullptr && (*u)->op == parse::UnaryOpKind::Distinct && fields.empty()) {
        // The rows are read from the binding's CTE with `distinct` set on the path select. A
        // literal `limit 1` leaves one value, so no array is built around it.
        if (const std::string* n = value_binding_name((*u)->operand); n != nullptr && !cte_binding_type(*n)->is_none()) {
            ir::IrPathSelect rows = binding_values_path(shape_scope, *select, (*u)->operand, *n);
            rows.distinct = true;
            if (is_literal_one(rows.limit)) return ir::IrExpr::PathSubquery{std::move(rows)};
            return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(rows)});
        }
    }
    if (const auto* call = r.get_if<parse::FunctionCall>()) {
        if (auto read = try_compile_fn_scalar_subquery(*call, fields, select, ctx)) return std::move(*read);
    }

    // An expression over a type's paths (`(select Order.qty * 10)`): its value
    // for each object, a set, as the statement alone gives its rows.
    if (fields.empty() && !r.is<parse::FunctionCall>() && find_path_root_in_expr(r)) {
        ir::IrStmt compiled = compile_stmt(shape_scope, stmt);
        if (auto* rows = compiled.get_if<ir::IrPathSelect>(); rows != nullptr && rows->result.is<ir::IrPathResult::Scalar>()) {
            return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(*rows)});
        }
        // `(select User.level ?? 1)`: the statement's rows are a set chosen
        // whole, the elements of one array.
        if (auto set = unnested_set(compiled)) return std::move(*set);
    }
    // With no clause to apply, the select is no more than its result, so that is compiled directly
    // in the caller's context, where relative paths can still reach the current row.
    if (!has_modifiers(*select)) {
        ir::IrExpr value = compile_expr_ctx(result, ctx);
        // Fields are peeled from left to right: for `.a.b` the first pass reads `a`, and the
        // second reads `b` from that.
        for (const auto& f : fields) value = project_free_object_field(std::move(value), f);
        return value;
    }
    ir::IrStmt compiled = compile_stmt(shape_scope, stmt);
    auto* s = compiled.get_if<ir::IrSelect>();
    // Clauses are kept by wrapping the select as a scalar subquery, which needs row sources that
    // are free scalar values; a bound or shaped row is refused below.
    const bool scalar_rows = s != nullptr && std::ranges::all_of(s->rows, [](const ir::IrRowSource& row) {
        const auto* free = row.get_if<ir::IrFreeExpr>();
        return free != nullptr && free->is<ir::IrFreeExpr::Scalar>();
    });
    if (!scalar_rows) fail(subquery_expr_err(parse::StmtKind::Select));
    ir::IrExpr value(ir::IrExpr::ScalarSubquery{std::move(*s)});
    for (const auto& f : fields) value = project_free_object_field(std::move(value), f);
    return value;
}

// Compiles each path as a branch of its own, all starting from the same enclosing row. The filter
// is copied into every branch, while the limit is held once on the union, so `limit 1` means one
// object overall and not one per branch.
ir::IrExpr Compiler::compile_subquery_union(const parse::SelectStmt& select, const Branches& paths,
                                            std::span<const parse::ShapeElement> elements,
                                            std::span<const std::string> fields, const ExprContext& ctx,
                                            std::span<const parse::ShapeElement> shape) {
    const ShapeScope& shape_scope = *ctx.shape;
    constexpr std::string_view form = "a sub-select over a union of paths";
    if (!select.order_by.empty()) clause_not_supported("order by", form);
    if (select.offset) clause_not_supported("offset", form);
    if (!fields.empty()) clause_not_supported("a field access", form);
    if (!shape.empty()) clause_not_supported("a shape", form);
    const schema::TypeDescriptor& subject = *ctx.subject_type;
    ir::IrExpr::ObjectPathUnion out;
    for (const parse::Path* p : paths) {
        const RowWalk walk = walk_from_row(shape_scope, subject, ctx.alias, p->steps);
        parse::SelectStmt tail;
        tail.result = parse::Expr(walk.path);
        tail.filter = select.filter;
        ir::IrPathSelect branch = compile_path_select_with_tail(shape_scope, tail, walk.path, elements, false, 0, {});
        // Without this tie the branch would not be bound to the enclosing row's alias from which
        // its walk was taken.
        tie_walk(branch, ctx.alias, walk);
        out.branches.push_back(std::move(branch));
    }
    std::optional<ir::IrExpr> limit;
    // The limit is compiled in a free context because it applies to the union as a whole, not to
    // one object.
    if (select.limit) limit = compile_expr_ctx(*select.limit, ExprContext::free(shape_scope));
    // Two branches of one object each are already two objects.
    out.multi = !is_literal_one(limit) && (paths.size() > 1 || relative_paths_reach_many(subject, paths));
    if (limit) out.limit = std::move(*limit);
    return out;
}

// Handles a select over one path, with the trailing reads given either as names in `fields` or as
// ready steps in `field_steps`. A single plain name is tested first as a binding and then as a
// type, so a binding takes precedence over a type of the same name.
ir::IrExpr Compiler::compile_subquery_path(const parse::SelectStmt& select, const parse::Path& p,
                                           std::span<const std::string> fields, const ExprContext& ctx,
                                           std::span<const parse::ShapeElement> shape,
                                           std::span<const parse::PathStep> field_steps) {
    const ShapeScope& shape_scope = *ctx.shape;
    if (const std::string* n = one_plain_name(p)) {
        // `(select v filter v > 1)` over a with-binding of values: its rows that
        // pass, in the select's order, each read as its own value.
        if (const ir::RowKind* kind = cte_binding_type(*n);
            kind != nullptr && kind->is_values() && fields.empty() && field_steps.empty() &&
            has_modifiers(select)) {
            ir::IrPathSelect rows = binding_values_path(shape_scope, select, parse::Expr(p), *n);
            if (is_literal_one(rows.limit)) return ir::IrExpr::PathSubquery{std::move(rows)};
            return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(rows)});
        }
        // A bound value is read as an expression with no rows for a clause to work on, hence the
        // refusals before it is compiled.
        if (is_value_binding(*n)) {
            constexpr std::string_view form = "a sub-select of a bound value";
            if (select.filter) clause_not_supported("filter", form);
            if (!select.order_by.empty()) clause_not_supported("order by", form);
            if (select.offset) clause_not_supported("offset", form);
            if (select.limit) clause_not_supported("limit", form);
            ir::IrExpr value = compile_expr_ctx(parse::Expr(p), ctx);
            for (const auto& f : fields) value = project_free_object_field(std::move(value), f);
            return value;
        }
        // A bare type name with nothing read off it stands for the object's key, compiled as a
        // select over the type. Names bound to a CTE of objects are excluded and go on to the path
        // handling below.
        if (fields.empty() && field_steps.empty() && !cte_object_type(*n)) {
            if (const auto type = unless_failed([&] { return &resolve_type(*n); })) {
                ir::IrSelect key = compile_select(shape_scope, select, parse::Expr(p), false);
                // A type without a declared key is still read by its `id`.
                for (auto& row : key.rows) {
                    // Rows that already carry a shape keep it; just a bound row with an empty one
                    // is given the `id` column.
                    auto* bound = row.get_if<ir::IrRowSource::Bound>();
                    if (bound == nullptr || !bound->shape.empty()) continue;
                    bound->shape.push_back(ir::IrScalarPointer{.alias = "id", .column = "id", .pg_type = "uuid",
                                                               .tuple_shape = std::nullopt,
                                                               .marker_offset = std::nullopt, .implicit_id = false});
                }
                return ir::IrExpr::Subquery{std::move(key)};
            }
        }
    }
    if (p.partial && ctx.is_free()) {
        fail(type_err("a relative path in a sub-select needs an enclosing object — write the type name explicitly, "
                      "e.g. '(select Person.name)'"));
    }
    parse::Path path;
    std::optional<RowWalk> walk;
    if (p.partial) {
        walk = walk_from_row(shape_scope, *ctx.subject_type, ctx.alias, p.steps);
        path = walk->path;
    } else {
        path = p;
    }
    // The reads go on the end of the select's path, so `(select .emails).address` is compiled as
    // `.emails.address`. `appended` tells the tail compiler how many trailing steps were not part
    // of the select's own path, here 1.
    for (const auto& f : fields) path.steps.push_back(parse::Path::relative(f).steps.front());
    path.steps.insert(path.steps.end(), field_steps.begin(), field_steps.end());
    const std::size_t appended = fields.size() + field_steps.size();
    ir::IrPathSelect compiled = compile_path_select_with_tail(shape_scope, select, path, shape, false, appended, {});
    if (walk) tie_walk(compiled, ctx.alias, *walk);

    const bool object = compiled.result.is<ir::IrPathResult::Object>();
    const bool single = is_literal_one(compiled.limit);
    // Stays false for a path whose first step is not a name, since no root type is looked up for
    // it.
    bool many = false;
    if (const auto* first = std::get_if<parse::PathStep::Name>(&path.steps.front().node)) {
        const schema::TypeDescriptor& root = resolve_path_root(first->name);
        // True when the path starts from a type's whole extent rather than from the current row or
        // a CTE. Such a start is many by itself unless a filter pins it to one row.
        const bool type_root = !p.partial && !cte_object_type(first->name) &&
                               unless_failed([&] { return &resolve_type(first->name); }).has_value();
        // This is a walk over types and hides the row walk declared above. The root is skipped
        // because it was resolved separately.
        const PathWalk walk = walk_path_types(root, std::span(path.steps).subspan(1), 32);
        // The filter reads the objects the walk ends on: it pins one row of the
        // type only where the walk stays on the type's rows (`User.email filter
        // .id = $id`); past a link, several rows reach the one object it pins.
        const bool on_root = path.steps.size() == 1 || (path.steps.size() == 2 && walk.reached == nullptr);
        // `User.email filter .id = $id` is pinned to one row, so `walk.many` decides. In
        // `User.friends filter .id = $id` the walk reaches an object, so the filter no longer pins
        // the start and the result counts as many.
        if (type_root && (!on_root || !selects_at_most_one(select, root))) {
            many = true;
        } else {
            many = walk.many;
        }
    }
    // Shaped objects are a list of records when the walk may reach several.
    if (!shape.empty() && object) {
        if (single || !many) return ir::IrExpr::ObjectPathSubquery{std::move(compiled)};
        return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(compiled)});
    }
    // Objects without a shape stay a path subquery even when the walk may reach several; from here
    // on, the array is for plain values.
    if (single || !many || object) return ir::IrExpr::PathSubquery{std::move(compiled)};
    return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(compiled)});
}

ir::IrExpr Compiler::compile_subquery_object_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                    const std::string& name,
                                                    const parse::Expr& shaped) {
    const schema::TypeDescriptor* type = nullptr;
    // A CTE binding is looked up before the schema, so it hides a type of the same name. A failed
    // lookup leaves the pointer null and ends in the shape error.
    if (cte_object_type(name)) {
        type = unless_failed([&] { return &resolve_path_root(name); }).value_or(nullptr);
    } else {
        type = unless_failed([&] { return &resolve_type(name); }).value_or(nullptr);
    }
    if (type == nullptr) shape_not_valid();
    ir::IrSelect out = compile_select(shape_scope, select, shaped, false);
    // One object or an array of them is decided from the select's own clauses together with the
    // type they are applied to.
    if (selects_at_most_one(select, *type)) return ir::IrExpr::ObjectSubquery{std::move(out)};
    return ir::build::array_from(ir::IrArraySource::ObjectSelect{std::move(out)});
}

// Adds the shape to the syntax and compiles the result, so the statement's own filter, order and
// limit still choose the objects. None is returned when the innermost statement is not a select,
// already has a shape, or does not compile to a single bound row source.
std::optional<ir::IrExpr> Compiler::shape_over_subquery(const ShapeScope& shape_scope, const parse::Stmt& stmt,
                                                        std::span<const parse::ShapeElement> elements) {
    // The shape goes onto the innermost select's result, through `with` blocks.
    parse::Stmt shaped = stmt;
    // `at` points into the local copy, so edits made through it land in `shaped` and the caller's
    // statement is unchanged.
    parse::Stmt* at = &shaped;
    while (auto* with = at->get_if<parse::WithStmt>()) at = with->stmt.get();
    auto* select = at->get_if<parse::SelectStmt>();
    if (select == nullptr || select->result.is<parse::Box<parse::ShapeExpr>>()) return std::nullopt;
    // The limit is read from the syntax, so just a literal `limit 1` gives one object; any other
    // limit, or none, gives an array.
    const bool one = [&] {
        const auto* lit = select->limit ? select->limit->get_if<parse::Literal>() : nullptr;
        const auto* n = lit ? std::get_if<std::int64_t>(&lit->value) : nullptr;
        return n != nullptr && *n == 1;
    }();
    // A select over detached objects stays one with the shape inside the mark.
    const bool detached = select->result.is<parse::Expr::Detached>();
    if (detached) {
        // The operand is moved to a local first: assigning it straight to `result` would replace
        // the very wrapper that owns it.
        parse::Expr objects = std::move(*select->result.get_if<parse::Expr::Detached>()->expr);
        select->result = std::move(objects);
    }
    select->result = parse::Expr(parse::ShapeExpr{.expr = std::move(select->result),
                                                  .elements = {elements.begin(), elements.end()},
                                                  .marker_offset = std::nullopt});
    if (detached) select->result = parse::Expr(parse::Expr::Detached{parse::Box<parse::Expr>(std::move(select->result))});
    ir::IrStmt compiled = compile_stmt(shape_scope, shaped);
    auto* s = compiled.get_if<ir::IrSelect>();
    if (s == nullptr || s->rows.size() != 1 || !s->rows.front().is<ir::IrRowSource::Bound>()) return std::nullopt;
    if (one) return ir::IrExpr(ir::IrExpr::ObjectSubquery{std::move(*s)});
    return ir::build::array_from(ir::IrArraySource::ObjectSelect{std::move(*s)});
}

// Turns a parenthesised select of object keys into an array when it may give more than one row. A
// value from any other kind of expression, or one that is not a key subquery, is handed back
// unchanged.
ir::IrExpr Compiler::keys_listed_if_many(const parse::Expr& written, ir::IrExpr value) {
    auto* keys = written.is<parse::Expr::SubQuery>() ? value.get_if<ir::IrExpr::Subquery>() : nullptr;
    // The test is given a copy of the select, as the original is still needed for the array.
    if (keys == nullptr || yields_at_most_one_row(ir::IrStmt(*keys->select))) return value;
    return ir::build::array_from(ir::IrArraySource::Select{std::move(*keys->select)});
}

ir::IrArraySource Compiler::compile_subquery_to_array_source(const ShapeScope& shape_scope, const parse::Stmt& stmt) {
    ir::IrStmt compiled = compile_stmt(shape_scope, stmt);
    // Two compiled forms can serve as an array source: a select with exactly one bound row source,
    // or a path select. Anything else, such as a select of free values, ends in the error below.
    if (auto* s = compiled.get_if<ir::IrSelect>(); s && s->rows.size() == 1 && s->rows.front().is<ir::IrRowSource::Bound>()) {
        return ir::IrArraySource::Select{std::move(*s)};
    }
    if (auto* p = compiled.get_if<ir::IrPathSelect>()) return ir::IrArraySource::PathSelect{std::move(*p)};
    fail(type_err("assert functions require a schema-bound SELECT as argument"));
}

}  // namespace zorva::compiler
