// Unary operators. `distinct` marks the select under a set-valued operand; over
// one value it changes nothing.
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {
namespace {

void mark_distinct(ir::IrExpr& e) {
    if (auto* from = e.get_if<ir::IrExpr::ArrayFromSelect>()) {
        if (auto* s = from->source->get_if<ir::IrArraySource::Select>()) s->select.distinct = true;
        if (auto* p = from->source->get_if<ir::IrArraySource::PathSelect>()) p->path->distinct = true;
    } else if (auto* path = e.get_if<ir::IrExpr::PathSubquery>()) {
        path->path->distinct = true;
    }
}

}  // namespace

ir::IrExpr Compiler::compile_unary_op(const parse::UnaryOp& unary, ExprContext ctx) {
    switch (unary.op) {
        case parse::UnaryOpKind::Exists: not_built("exists");
        case parse::UnaryOpKind::Distinct: {
            ir::IrExpr operand = compile_expr_ctx(unary.operand, ctx);
            mark_distinct(operand);
            return operand;
        }
        case parse::UnaryOpKind::Not:
        case parse::UnaryOpKind::Minus: break;
    }
    return ir::IrExpr(ir::IrUnaryOp{.op = unary.op, .operand = compile_expr_ctx(unary.operand, ctx)});
}

}  // namespace zorva::compiler
