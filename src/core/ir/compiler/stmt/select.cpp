// A select statement: one outer `distinct` or `detached` is taken off the
// result, then the alternatives are tried in their fixed order and the first
// that applies compiles the statement.
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/type_names.hpp"

namespace zorva::compiler {
namespace {

// What reaches the free select without any earlier alternative applying:
// literals, parameters, conditionals over them and casts of them to built-in
// types. The other alternatives are written construct by construct; until a
// result kind has its alternatives, it is not compiled at all rather than
// compiled by the wrong one.
bool reaches_free_select_directly(const Compiler& c, const parse::Expr& e) {
    switch (e.kind()) {
        case parse::ExprKind::Literal:
        case parse::ExprKind::Parameter: return true;
        case parse::ExprKind::IfElse: {
            const auto& ie = **e.get_if<parse::Box<parse::IfElse>>();
            return reaches_free_select_directly(c, ie.condition) && reaches_free_select_directly(c, ie.if_expr) &&
                   reaches_free_select_directly(c, ie.else_expr);
        }
        case parse::ExprKind::TypeCast: {
            const auto& cast = **e.get_if<parse::Box<parse::TypeCast>>();
            if (std::holds_alternative<parse::TypeExpr::Tuple>(cast.ty.node)) return false;  // an alternative of its own
            const auto* named = std::get_if<parse::TypeExpr::Named>(&cast.ty.node);
            if (named) {
                const std::string name = qualified_text(*named);
                if (c.resolve_enum(name) || c.resolve_named_tuple(name) || c.resolve_scalar(name)) return false;
                if (named->module && !is_stdlib_namespace(*named->module)) return false;
            }
            const auto* set = cast.expr.get_if<parse::Expr::Set>();
            return (set && set->elements.empty()) || reaches_free_select_directly(c, cast.expr);
        }
        default: return false;
    }
}

}  // namespace

ir::IrStmt Compiler::compile_select_stmt(const parse::SelectStmt& select) {
    const parse::Expr* result = &select.result;
    bool distinct = false;
    if (const auto* unary = result->get_if<parse::Box<parse::UnaryOp>>();
        unary && (*unary)->op == parse::UnaryOpKind::Distinct) {
        distinct = true;
        result = &(*unary)->operand;
    }
    if (const auto* d = result->get_if<parse::Expr::Detached>()) {
        detached = true;  // taken by the next select anchor
        result = d->expr.get();
    }

    if (!reaches_free_select_directly(*this, *result)) not_built("this kind of select result");
    return compile_free_select(select, *result, distinct);
}

}  // namespace zorva::compiler
