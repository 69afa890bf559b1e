/*
 * Picks apart and rebuilds pieces of a select's syntax tree without compiling anything. The
 * lookups return pointers into the tree they are given, or null when its form does not match, so
 * that tree must outlive the answer. one_plain_name and relative_name split paths by the partial
 * flag and share single_step_name for the rest; walk_path takes the absolute paths one_plain_name
 * turns down for having more than one step. with_result and shape_over go the other way and build
 * new nodes from parts moved or copied in.
 */
#include "core/ir/compiler/stmt/select_syntax.hpp"

#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/type_names.hpp"

namespace zorva::compiler {

parse::SelectStmt with_result(const parse::SelectStmt& select, parse::Expr result, bool distinct) {
    parse::SelectStmt out;
    out.result = distinct ? parse::Expr(parse::UnaryOp{parse::UnaryOpKind::Distinct, std::move(result)})
                          : std::move(result);
    out.filter = select.filter;
    out.order_by = select.order_by;
    out.offset = select.offset;
    out.limit = select.limit;
    out.lock = select.lock;
    return out;
}

bool has_modifiers(const parse::SelectStmt& s) {
    // The lock is not counted, though with_result carries it over: a select with nothing but a
    // lock has no modifiers.
    return s.filter || !s.order_by.empty() || s.offset || s.limit;
}

const parse::SelectStmt* inner_select(const parse::Expr& e) {
    const auto* sub = e.get_if<parse::Expr::SubQuery>();
    return sub ? sub->stmt->get_if<parse::SelectStmt>() : nullptr;
}

const parse::Stmt* sub_stmt(const parse::Expr& e) {
    const auto* sub = e.get_if<parse::Expr::SubQuery>();
    return sub ? sub->stmt.get() : nullptr;
}

const std::string* single_step_name(const parse::Path& path) {
    // The partial flag is not looked at here, so `Name` and `.Name` both give the name; callers
    // that care test it first.
    if (path.steps.size() != 1) return nullptr;
    const auto* n = std::get_if<parse::PathStep::Name>(&path.steps[0].node);
    return n ? &n->name : nullptr;
}

const std::string* single_step_name(const parse::ShapeElement& e) { return single_step_name(e.path); }

parse::Expr shape_over(std::optional<parse::Expr> subject, std::vector<parse::ShapeElement> elements) {
    return parse::Expr(
        parse::ShapeExpr{.expr = std::move(subject), .elements = std::move(elements), .marker_offset = std::nullopt});
}

const std::string* one_plain_name(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    return path != nullptr ? one_plain_name(*path) : nullptr;
}

const std::string* one_plain_name(const parse::Path& path) { return path.partial ? nullptr : single_step_name(path); }

const std::string* relative_name(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    return path != nullptr && path->partial ? single_step_name(*path) : nullptr;
}

const parse::Path* walk_path(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    return path != nullptr && !path->partial && path->steps.size() >= 2 ? path : nullptr;
}

std::pair<const parse::Path*, bool> aggregated_path(const parse::FunctionCall& call) {
    if (call.args.size() != 1) return {nullptr, false};
    const parse::Expr* arg = &call.args.front();
    bool distinct = false;
    // One `distinct` is taken off and no more: in `f(distinct distinct A.b)` the operand is still
    // a unary expression, so walk_path finds no path.
    if (const auto* u = arg->get_if<parse::Box<parse::UnaryOp>>(); u && (*u)->op == parse::UnaryOpKind::Distinct) {
        arg = &(*u)->operand;
        distinct = true;
    }
    const parse::Path* path = walk_path(*arg);
    // The flag is true only together with a path: `f(distinct User)` has a single step and gives
    // null and false.
    return {path, path != nullptr && distinct};
}

bool asserts_over_call(const parse::FunctionCall& call) {
    return is_std_call(call) && (call.name == "assert_exists" || call.name == "assert_distinct") &&
           call.args.size() == 1 && call.args.front().is<parse::FunctionCall>();
}

const parse::TypeExpr::Named* schema_cast_target(const parse::TypeCast& cast) {
    const auto* named = std::get_if<parse::TypeExpr::Named>(&cast.ty.node);
    return named != nullptr && named->module && !is_stdlib_namespace(*named->module) ? named : nullptr;
}

}  // namespace zorva::compiler
