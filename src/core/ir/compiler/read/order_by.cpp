// An `order by` list: each item in written order, its direction and the place
// of empty values copied; the first item that fails ends the list.
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

std::vector<ir::IrSort> Compiler::compile_order_by(const std::vector<parse::SortExpr>& items, ExprContext ctx) {
    std::vector<ir::IrSort> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        out.push_back(ir::IrSort{
            .expr = compile_expr_ctx(item.expr, ctx),
            .direction = item.direction == parse::SortDirection::Asc ? ir::IrSortDir::Asc : ir::IrSortDir::Desc,
            .nulls = item.nones == parse::NonesOrder::First ? ir::IrNulls::First : ir::IrNulls::Last,
        });
    }
    return out;
}

}  // namespace zorva::compiler
