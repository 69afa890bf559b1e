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
    return s.filter || !s.order_by.empty() || s.offset || s.limit;
}

const parse::SelectStmt* inner_select(const parse::Expr& e) {
    const auto* sub = e.get_if<parse::Expr::SubQuery>();
    return sub ? sub->stmt->get_if<parse::SelectStmt>() : nullptr;
}

const std::string* one_plain_name(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    if (path == nullptr || path->partial || path->steps.size() != 1) return nullptr;
    const auto* name = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    return name ? &name->name : nullptr;
}

const parse::Path* walk_path(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    return path != nullptr && !path->partial && path->steps.size() >= 2 ? path : nullptr;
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
