// A computed shape element read from outside its shape, `(User { n := … }).n`:
// the shape's rows are walked and the element's value is computed on each.
// Shape aliases (`f := .friends`) stand for their paths where a sub-select's
// clauses read them.
#include <fmt/format.h>

#include "common/left_spine.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

// Builds a path select whose rows come from the shape's own path, then swaps its result for the
// value of the one element asked for. A relative path is walked from the current row and tied back
// to that row's alias; an absolute one stands alone. An expression of another form gives none,
// while a walk that ends on a plain value is an error. The alias substitution below works on
// syntax, so it has to run before the rewritten clauses are compiled.
std::optional<ir::IrPathSelect> Compiler::compile_shape_field_select(const parse::Expr& expr, ExprContext ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const auto* access = expr.get_if<parse::Expr::FieldAccess>();
    const auto* shape = access ? access->expr->get_if<parse::Box<parse::ShapeExpr>>() : nullptr;
    if (shape == nullptr || !(*shape)->expr || (*shape)->elements.empty()) return std::nullopt;
    const auto* p = (*shape)->expr->get_if<parse::Path>();
    if (p == nullptr) return std::nullopt;
    const parse::Expr* value = nullptr;
    // The first element with the field's name settles the search: if it has no computed value, the
    // result is none even when a later element shares the name.
    for (const auto& e : (*shape)->elements) {
        const auto* n = e.path.steps.size() == 1 ? std::get_if<parse::PathStep::Name>(&e.path.steps[0].node) : nullptr;
        if (n == nullptr || n->name != access->field) continue;
        if (e.compexpr) value = &*e.compexpr;
        break;
    }
    if (value == nullptr) return std::nullopt;
    const parse::Expr element_value = *value;

    parse::Path path;
    std::optional<RowWalk> walk;
    if (!p->partial) {
        if (p->steps.empty()) return std::nullopt;
        if (p->steps.size() == 1) {
            const auto* n = std::get_if<parse::PathStep::Name>(&p->steps[0].node);
            if (n == nullptr) return std::nullopt;
            const auto root = unless_failed([&] { return &resolve_path_root(n->name); });
            if (!root) return std::nullopt;
            // A lone root gains a second step that narrows it to its own type, so `User` is walked
            // as `User[is User]` with the module spelled out.
            path = *p;
            path.steps.push_back(parse::PathStep{
                parse::PathStep::TypeIntersection{parse::ObjectRef{(*root)->module, (*root)->name}}});
        } else {
            path = *p;
        }
    } else {
        // The walk starts from the enclosing object, and a free context has no subject type to
        // dereference.
        if (ctx.is_free()) return std::nullopt;
        walk = walk_from_row(shape_scope, *ctx.subject_type, ctx.alias, p->steps);
        path = walk->path;
    }
    parse::SelectStmt tail;
    tail.result = parse::Expr(path);
    ir::IrPathSelect s = compile_path_select_with_tail(shape_scope, tail, path, {}, false, 0, {});
    if (walk) tie_walk(s, ctx.alias, *walk);
    const auto* object = s.result.get_if<ir::IrPathResult::Object>();
    if (object == nullptr) {
        fail(type_err(fmt::format("'{}' is read off a walk that lands on a value, which has no shape", access->field)));
    }
    const std::string row_alias = object->alias;
    const schema::TypeDescriptor& type = resolve_type(object->type_name);
    // Relative paths inside the element's value are read against the object the walk ends on, not
    // against the row of `ctx`.
    ir::IrExpr x = compile_expr_ctx(element_value, ExprContext::bound(type, row_alias, shape_scope));
    // Unnesting gives one row per array element, so an empty array adds no row and needs no
    // filter.
    if (yields_array(x)) {
        ir::IrFunctionCall unnest;
        unnest.name = "unnest";
        unnest.args.push_back(std::move(x));
        x = ir::IrExpr(std::move(unnest));
    } else if (!x.is<ir::IrLiteral>() && (!x.is<ir::IrExpr::ColumnRef>() || needs_not_null_guard(s, x))) {
        // A row whose value is empty gives none, as a walk's value does
        // (`select User.email`); a composite with empty fields is still a value.
        ir::IrFunctionCall present;
        present.args.push_back(x);
        // In PostgreSQL `ROW(1, NULL) IS NOT NULL` is false, so that test would drop a partly
        // filled composite; this one keeps it.
        present.sql_template = "($1 IS DISTINCT FROM NULL)";
        std::vector<ir::IrExpr> conditions;
        if (s.filter) conditions.push_back(std::move(*s.filter));
        conditions.emplace_back(std::move(present));
        s.filter = and_conditions(std::move(conditions));
    }
    s.result = ir::IrPathResult::Scalar{std::move(x), std::nullopt};
    return s;
}

// With `f := .friends`, the path `.f.name` becomes `.friends.name`. The inserted steps are not
// looked up again, so one alias is not expanded through another.
parse::Expr Compiler::substitute_shape_aliases(const parse::Expr& expr, const ShapeAliases& aliases) {
    if (const auto* p = expr.get_if<parse::Path>(); p && p->partial && !p->steps.empty()) {
        const auto* first = std::get_if<parse::PathStep::Name>(&p->steps[0].node);
        // A first step that is not a name, such as a type intersection, matches no alias and
        // leaves the path as written.
        for (const auto& [name, steps] : first ? aliases : ShapeAliases{}) {
            if (name != first->name) continue;
            parse::Path out = *p;
            out.steps.erase(out.steps.begin());
            out.steps.insert(out.steps.begin(), steps.begin(), steps.end());
            return parse::Expr(std::move(out));
        }
        return expr;
    }
    if (const auto* b = expr.get_if<parse::Box<parse::BinOp>>()) {
        return rebuilt_chain(**b, [&](const parse::Expr& operand) { return substitute_shape_aliases(operand, aliases); });
    }
    if (const auto* u = expr.get_if<parse::Box<parse::UnaryOp>>()) {
        return parse::Expr(parse::UnaryOp{(*u)->op, substitute_shape_aliases((*u)->operand, aliases)});
    }
    if (const auto* call = expr.get_if<parse::FunctionCall>()) {
        parse::FunctionCall out = *call;
        for (auto& a : out.args) a = substitute_shape_aliases(a, aliases);
        return parse::Expr(std::move(out));
    }
    return expr;
}

}  // namespace zorva::compiler
