/*
 * Answers both questions by matching node kinds, with no scope or type consulted, so a form not
 * matched here gives none or false rather than an error.
 */
#include "core/ir/compiler/stmt/binding_shape.hpp"

#include <algorithm>

#include "core/ir/compiler/expr/overloads.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::compiler {

std::optional<std::vector<parse::ShapeElement>> declared_pointers_of(const parse::Expr& expr) {
    // Nested conditionals are searched depth first, so the first non-empty shape wins and the
    // branches' shapes are never merged.
    if (const auto* branches = expr.get_if<parse::Box<parse::IfElse>>()) {
        if (auto then = declared_pointers_of((*branches)->if_expr)) return then;
        return declared_pointers_of((*branches)->else_expr);
    }
    const auto* sub = expr.get_if<parse::Expr::SubQuery>();
    if (sub == nullptr) return std::nullopt;
    const parse::Stmt* stmt = sub->stmt.get();
    while (const auto* with = stmt->get_if<parse::WithStmt>()) stmt = with->stmt.get();
    const auto* select = stmt->get_if<parse::SelectStmt>();
    if (select == nullptr) return std::nullopt;
    const auto* shape = select->result.get_if<parse::Box<parse::ShapeExpr>>();
    // An empty shape counts as none, which lets an enclosing conditional go on to its else-branch.
    if (shape == nullptr || (*shape)->elements.empty()) return std::nullopt;
    return (*shape)->elements;
}

bool expr_returns_set(const parse::Expr& expr) {
    const auto* call = expr.get_if<parse::FunctionCall>();
    // Only the outermost node counts: a set-returning call inside a cast or an operator gives
    // false.
    if (call == nullptr) return false;
    return std::ranges::any_of(stdlib::lookup(effective_namespace(call->module), call->name),
                               [](const stdlib::FnDescriptor* fn) {
                                   return fn->return_type.kind() == stdlib::ZorvaType::Kind::Set;
                               });
}

}  // namespace zorva::compiler
