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

ir::IrExpr Compiler::compile_unary_op(const parse::UnaryOp& unary, const ExprContext& ctx) {
    if (unary.op == parse::UnaryOpKind::Exists) return compile_exists_ctx(unary.operand, ctx);
    if (unary.op == parse::UnaryOpKind::Distinct) return compile_distinct(unary.operand, ctx);
    // not and unary minus take any operand: the operand's type is not checked.
    ir::Box<ir::IrUnaryOp> out;  // filled in place, not in this frame
    out->op = unary.op;
    compile_into(out->operand, unary.operand, ctx);
    return ir::IrExpr(std::move(out));
}

[[gnu::noinline]] ir::IrExpr Compiler::compile_distinct(const parse::Expr& operand, const ExprContext& ctx) {
    ir::IrExpr out = compile_expr_ctx(operand, ctx);
    mark_distinct(out);
    return out;
}

}  // namespace zorva::compiler
