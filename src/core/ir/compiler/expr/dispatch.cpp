// The expression switch: each of the syntax tree's expression kinds to the
// construct that compiles it.
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

ir::IrExpr Compiler::compile_expr_ctx(const parse::Expr& expr, ExprContext ctx) {
    using K = parse::ExprKind;
    switch (expr.kind()) {
        case K::Literal: return compile_literal(*expr.get_if<parse::Literal>());
        case K::Parameter: return compile_parameter(*expr.get_if<parse::Expr::Parameter>());
        case K::TypeCast: return compile_type_cast(**expr.get_if<parse::Box<parse::TypeCast>>(), ctx);
        case K::IfElse: {
            const auto& ie = **expr.get_if<parse::Box<parse::IfElse>>();
            ir::IrIfElse out;
            out.condition = compile_expr_ctx(ie.condition, ctx);
            out.if_ = compile_expr_ctx(ie.if_expr, ctx);
            out.else_ = compile_expr_ctx(ie.else_expr, ctx);
            return ir::IrExpr(std::move(out));
        }
        case K::Union: fail(type_err("union is not valid in expression context"));
        case K::Path: {
            const auto& path = *expr.get_if<parse::Path>();
            return ctx.is_free() ? compile_free_path(path) : compile_path(path, *ctx.subject_type, ctx.alias);
        }
        case K::Shape: not_built("shapes in expressions");
        case K::BinOp: not_built("binary operators");
        case K::UnaryOp: not_built("unary operators");
        case K::FunctionCall: not_built("function calls");
        case K::Tuple: not_built("tuples");
        case K::NamedTuple: not_built("named tuples");
        case K::Array: not_built("array literals");
        case K::Set: not_built("set literals");
        case K::SubQuery: not_built("sub-selects");
        case K::Except:
        case K::Intersect: not_built("set operations");
        case K::Global: not_built("globals");
        case K::Index: not_built("indexing");
        case K::Slice: not_built("slices");
        case K::FieldAccess: not_built("field access");
        case K::PathStepOn: not_built("steps walked off expressions");
        case K::TupleIndex: not_built("tuple indexing");
        case K::TypeIs: not_built("type checks");
        case K::Detached: not_built("detached expressions");
    }
    not_built("an expression kind the switch does not list");
}

std::vector<ir::IrExpr> Compiler::compile_expr_list(const std::vector<parse::Expr>& exprs, ExprContext ctx) {
    std::vector<ir::IrExpr> out;
    out.reserve(exprs.size());
    for (const auto& e : exprs) out.push_back(compile_expr_ctx(e, ctx));
    return out;
}

}  // namespace zorva::compiler
