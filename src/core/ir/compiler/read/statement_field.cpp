// `select (select …).a.b`: fields read off a parenthesised select. Without an
// offset or a limit the fields extend the inner select's own path; with one,
// or with a filter that the extended path would move off the inner select's
// object, the inner select is computed once as a CTE and the path starts from it.
#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

parse::Expr shaped(parse::Path path, std::span<const parse::ShapeElement> elements, bool distinct) {
    parse::Expr out(std::move(path));
    if (!elements.empty()) {
        out = parse::Expr(parse::ShapeExpr{.expr = std::move(out),
                                           .elements = {elements.begin(), elements.end()},
                                           .marker_offset = std::nullopt});
    }
    if (distinct) out = parse::Expr(parse::UnaryOp{parse::UnaryOpKind::Distinct, std::move(out)});
    return out;
}

// The select a computed global's text holds, as a sub-select; none for a global
// of no text, or of a text that is no select.
std::optional<parse::Expr> stored_global_select(const schema::SchemaDescriptor& schema, std::string_view name) {
    const auto global = std::ranges::find_if(schema.globals, [&](const schema::GlobalDescriptor& g) {
        return g.name == name || schema::is_qualified_name(name, g.module, g.name);
    });
    if (global == schema.globals.end() || !global->computed_expr) return std::nullopt;
    auto parsed = parse::parse(*global->computed_expr);
    if (!parsed || !parsed->is<parse::SelectStmt>()) return std::nullopt;
    return parse::Expr(parse::Expr::SubQuery{parse::Box<parse::Stmt>(std::move(*parsed))});
}

// The steps of a walk off a sub-statement, in the order written, when one of
// them is more than a name (a type intersection, a backlink): the sub-statement,
// or none for any other walk.
const parse::Expr* walk_off_subquery(const parse::Expr& walk, std::vector<parse::PathStep>& steps) {
    const parse::Expr* inner = &walk;
    for (;;) {
        if (const auto* access = inner->get_if<parse::Expr::FieldAccess>()) {
            steps.push_back(parse::Path::relative(access->field).steps.front());
            inner = access->expr.get();
        } else if (const auto* on = inner->get_if<parse::Expr::PathStepOn>()) {
            steps.push_back(*on->step);
            inner = on->expr.get();
        } else {
            break;
        }
    }
    std::ranges::reverse(steps);
    const bool names_only = std::ranges::all_of(
        steps, [](const parse::PathStep& s) { return std::holds_alternative<parse::PathStep::Name>(s.node); });
    if (steps.empty() || names_only || !inner->is<parse::Expr::SubQuery>()) return nullptr;
    return inner;
}

}  // namespace

std::optional<ir::IrStmt> Compiler::try_compile_statement_field_select(const ShapeScope& shape_scope,
                                                                       const parse::SelectStmt& select,
                                                                      const parse::Expr& result, bool distinct) {
    const parse::Expr* subject = &result;
    std::span<const parse::ShapeElement> elements;
    if (const auto* shape = result.get_if<parse::Box<parse::ShapeExpr>>();
        shape && (*shape)->expr &&
        ((*shape)->expr->is<parse::Expr::FieldAccess>() || (*shape)->expr->is<parse::Expr::PathStepOn>())) {
        elements = (*shape)->elements;
        subject = &*(*shape)->expr;
        if (auto walked = try_compile_shaped_walk_off(shape_scope, select, *subject, elements, distinct)) {
            return walked;
        }
    }
    std::vector<std::string> names;
    while (const auto* access = subject->get_if<parse::Expr::FieldAccess>()) {
        names.push_back(access->field);
        subject = access->expr.get();
    }
    if (names.empty()) return std::nullopt;
    std::ranges::reverse(names);
    // A computed global that holds a select reads like that select written in place.
    std::optional<parse::Expr> stored;
    if (const auto* global = subject->get_if<parse::Expr::Global>()) {
        stored = stored_global_select(schema, global->name);
        if (!stored) return std::nullopt;
        subject = &*stored;
    }
    const auto* sub = subject->get_if<parse::Expr::SubQuery>();
    const auto* inner = sub ? sub->stmt->get_if<parse::SelectStmt>() : nullptr;
    if (inner == nullptr) return std::nullopt;
    const parse::Expr* inner_result = &inner->result;
    if (const auto* d = inner_result->get_if<parse::Expr::Detached>()) inner_result = d->expr.get();
    const auto* inner_path = inner_result->get_if<parse::Path>();
    if (inner_path == nullptr || inner_path->partial) return std::nullopt;

    auto extended = [&](parse::Path path) {
        for (const auto& n : names) path.steps.push_back(parse::Path::relative(n).steps.front());
        return path;
    };

    // One select's filter applies to the object at the end of its path: that is
    // the inner select's own object only when a single value is read off it.
    // Otherwise the inner select is computed on its own first.
    auto filter_lands_on_inner = [&] {
        if (!inner->filter) return true;
        if (names.size() != 1) return false;
        const auto* first = std::get_if<parse::PathStep::Name>(&inner_path->steps.front().node);
        if (first == nullptr) return false;
        const auto* root = unless_failed([&] { return &resolve_path_root(first->name); }).value_or(nullptr);
        if (root == nullptr) return false;
        const parse::Path path = extended(*inner_path);
        return walk_path_types(*root, std::span(path.steps).subspan(1), 32).reached == nullptr;
    };
    if (!inner->offset && !inner->limit && filter_lands_on_inner()) {
        parse::Path path = extended(*inner_path);
        std::optional<parse::Expr> filter = inner->filter;
        if (filter && select.filter) {
            filter = parse::Expr(parse::BinOp{std::move(*filter), parse::BinOpKind::And, *select.filter});
        } else if (select.filter) {
            filter = select.filter;
        }
        parse::SelectStmt built;
        built.order_by = select.order_by;
        built.offset = select.offset ? select.offset : inner->offset;
        built.limit = select.limit ? select.limit : inner->limit;
        built.lock = select.lock ? select.lock : inner->lock;
        if (filter) {
            built.result = shaped(std::move(path), elements, distinct);
            built.filter = std::move(filter);
            if (built.order_by.empty()) built.order_by = inner->order_by;
            return compile_stmt(shape_scope, parse::Stmt(std::move(built)));
        }
        built.result = parse::Expr(path);
        built.order_by = inner->order_by;
        return compile_path_select_with_tail(shape_scope, built, path, elements, distinct, names.size(),
                                             select.order_by);
    }

    const std::string name = statement_as_cte(shape_scope, *subject);
    return compile_stmt(shape_scope,
                        parse::Stmt(with_result(select, shaped(extended(parse::Path::absolute(name)), elements, false),
                                                distinct)));
}

std::string Compiler::statement_as_cte(const ShapeScope& shape_scope, const parse::Expr& statement) {
    ir::IrStmt stmt = hoist_binding_dml(compile_cte_binding_stmt(shape_scope, statement));
    std::string name = fresh_nested_cte_name();
    ir::RowKind kind = register_cte(name, name, stmt);
    output.cte_defs.push_back(ir::IrCteDef{name, std::move(stmt), std::move(kind), std::nullopt});
    return name;
}

// `select (…)[is Admin] { … }`, `select (update …).<owner[is Order] { … }`: a shape
// over a walk off a sub-statement that takes a step other than a name. The
// statement is computed once as a CTE, and the walk starts from it.
std::optional<ir::IrStmt> Compiler::try_compile_shaped_walk_off(const ShapeScope& shape_scope,
                                                                const parse::SelectStmt& select,
                                                                const parse::Expr& walk,
                                                                std::span<const parse::ShapeElement> elements,
                                                                bool distinct) {
    std::vector<parse::PathStep> steps;
    const parse::Expr* inner = walk_off_subquery(walk, steps);
    if (inner == nullptr) return std::nullopt;

    parse::Path path = parse::Path::absolute(statement_as_cte(shape_scope, *inner));
    path.steps.insert(path.steps.end(), steps.begin(), steps.end());
    return compile_stmt(shape_scope, parse::Stmt(with_result(select, shaped(std::move(path), elements, false), distinct)));
}

std::optional<std::pair<parse::SelectStmt, std::size_t>> Compiler::field_access_over_select(const parse::Expr& expr) {
    std::vector<std::string> names;
    const parse::Expr* inner = &expr;
    while (const auto* access = inner->get_if<parse::Expr::FieldAccess>()) {
        names.push_back(access->field);
        inner = access->expr.get();
    }
    const auto* sub = inner->get_if<parse::Expr::SubQuery>();
    const auto* select = sub != nullptr ? sub->stmt->get_if<parse::SelectStmt>() : nullptr;
    const auto* path = select != nullptr ? select->result.get_if<parse::Path>() : nullptr;
    if (names.empty() || path == nullptr || !path->partial) return std::nullopt;
    parse::SelectStmt out = *select;
    auto& steps = out.result.get_if<parse::Path>()->steps;
    for (auto n = names.rbegin(); n != names.rend(); ++n) steps.push_back(parse::PathStep{parse::PathStep::Name{*n}});
    return std::pair{std::move(out), names.size()};
}

std::optional<ir::IrExpr> Compiler::try_compile_walk_off_subquery(const parse::Expr& expr, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    std::vector<parse::PathStep> steps;
    const parse::Expr* inner = walk_off_subquery(expr, steps);
    if (inner == nullptr) return std::nullopt;

    parse::Path path = parse::Path::absolute(statement_as_cte(shape_scope, *inner));
    path.steps.insert(path.steps.end(), steps.begin(), steps.end());
    return ctx.is_free() ? compile_free_path(shape_scope, path)
                         : compile_path(shape_scope, path, *ctx.subject_type, ctx.alias);
}

}  // namespace zorva::compiler
