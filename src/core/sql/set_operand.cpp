#include "core/sql/set_operand.hpp"

#include "common/sql_quote.hpp"
#include "core/sql/expr_text.hpp"

namespace zorva::sql {

std::string set_operand(const ir::IrExpr& expr) {
    if (const auto* cte = expr.get_if<ir::IrExpr::CteRef>()) {
        return (cte->scalar ? "SELECT \"v\" FROM " : "SELECT \"id\" FROM ") + qi(cte->name);
    }
    // An array's elements become the operand's rows.
    if (expr.is<ir::IrExpr::ArrayFromSelect>()) return "SELECT unnest(" + emit_expr(expr) + ")";
    // A sub-select of objects is the operand itself, its rows their keys, not
    // one value that the server refuses when there are two.
    if (expr.is<ir::IrExpr::Subquery>()) return emit_expr(expr);
    return "SELECT " + emit_expr(expr);
}

}  // namespace zorva::sql
