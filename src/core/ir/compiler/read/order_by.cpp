// An `order by` list: each item in written order, its direction and the place
// of empty values copied; the first item that fails ends the list.
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {
namespace {

// A constant orders nothing. Written bare, PostgreSQL would read an integer as a
// position in the select list and refuse any other constant, so it is left out
// and the other keys give the order.
bool is_constant(const ir::IrExpr& e) {
    if (e.is<ir::IrLiteral>() || e.is<ir::IrExpr::Null>()) return true;
    const auto* u = e.get_if<ir::Box<ir::IrUnaryOp>>();
    return u != nullptr && (*u)->op == parse::UnaryOpKind::Minus && is_constant((*u)->operand);
}

}  // namespace

std::vector<ir::IrSort> Compiler::compile_order_by(const std::vector<parse::SortExpr>& items, ExprContext ctx) {
    std::vector<ir::IrSort> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        ir::IrExpr key = compile_expr_ctx(item.expr, ctx);
        if (is_constant(key)) continue;
        out.push_back(ir::IrSort{
            .expr = std::move(key),
            .direction = item.direction == parse::SortDirection::Asc ? ir::IrSortDir::Asc : ir::IrSortDir::Desc,
            .nulls = item.nones == parse::NonesOrder::First ? ir::IrNulls::First : ir::IrNulls::Last,
        });
    }
    return out;
}

}  // namespace zorva::compiler
