// The value side of a comparison over a multi-valued path: a set literal
// compared with `in` or `not in` becomes an array of its values.
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/set_values.hpp"

namespace zorva::compiler {

ir::IrExpr Compiler::compile_comparison_value(const parse::Expr& operand, ir::BinOpKind op, ExprContext ctx) {
    const auto* set = operand.get_if<parse::Expr::Set>();
    if (set != nullptr && (op == ir::BinOpKind::In || op == ir::BinOpKind::NotIn)) {
        return set_literal_values(compile_expr_list(set->elements, ctx),
                                  [this](const auto& column) { return is_required_column(column); });
    }
    return compile_expr_ctx(operand, ctx);
}

}  // namespace zorva::compiler
