#include "core/ir/compiler/expr/conditions.hpp"

namespace zorva::compiler {

std::optional<ir::IrExpr> and_conditions(std::vector<ir::IrExpr> conditions) {
    if (conditions.empty()) return std::nullopt;
    ir::IrExpr out = std::move(conditions.front());
    for (std::size_t i = 1; i < conditions.size(); ++i) {
        out = ir::IrExpr(ir::IrBinOp{.left = std::move(out), .op = parse::BinOpKind::And, .right = std::move(conditions[i])});
    }
    return out;
}

ir::IrExpr ir_is_not_null(ir::IrExpr expr) {
    ir::IrFunctionCall call;
    call.args.push_back(std::move(expr));
    call.sql_template = "($1 IS NOT NULL)";
    call.return_pg_type = "boolean";
    return ir::IrExpr(std::move(call));
}

}  // namespace zorva::compiler
