// The value side of a comparison over a multi-valued path: a set literal
// compared with `in` or `not in` becomes an array of its elements.
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

ir::IrExpr Compiler::compile_comparison_value(const parse::Expr& operand, ir::BinOpKind op, ExprContext ctx) {
    const auto* set = operand.get_if<parse::Expr::Set>();
    if (set != nullptr && (op == ir::BinOpKind::In || op == ir::BinOpKind::NotIn)) {
        return ir::build::array(compile_expr_list(set->elements, ctx));
    }
    return compile_expr_ctx(operand, ctx);
}

}  // namespace zorva::compiler
