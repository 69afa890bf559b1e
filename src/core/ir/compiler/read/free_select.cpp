// A free select: its rows come from expressions alone, not from a table.
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

ir::IrSelect Compiler::compile_free_select(const parse::SelectStmt& select, const parse::Expr& result, bool distinct) {
    switch (result.kind()) {
        case parse::ExprKind::Shape:
        case parse::ExprKind::NamedTuple:
        case parse::ExprKind::Tuple:
        case parse::ExprKind::Set:
        case parse::ExprKind::Union:
        case parse::ExprKind::Path: not_built("free rows of this kind");
        case parse::ExprKind::IfElse: {
            const auto& ie = **result.get_if<parse::Box<parse::IfElse>>();
            auto empty_set = [](const parse::Expr& e) {
                const auto* set = e.get_if<parse::Expr::Set>();
                return set && set->elements.empty();
            };
            if (empty_set(ie.if_expr) || empty_set(ie.else_expr)) not_built("conditional free objects");
            break;
        }
        default: break;
    }

    ir::IrSelect out;
    out.rows.emplace_back(ir::IrFreeExpr(ir::IrFreeExpr::Scalar{compile_expr_ctx(result, ExprContext::free())}));
    for (const auto& item : select.order_by) {
        out.order_by.push_back(ir::IrSort{
            .expr = compile_expr_ctx(item.expr, ExprContext::free()),
            .direction = item.direction == parse::SortDirection::Asc ? ir::IrSortDir::Asc : ir::IrSortDir::Desc,
            .nulls = item.nones == parse::NonesOrder::First ? ir::IrNulls::First : ir::IrNulls::Last,
        });
    }
    if (select.offset) out.offset = compile_expr_ctx(*select.offset, ExprContext::free());
    if (select.limit) out.limit = compile_expr_ctx(*select.limit, ExprContext::free());
    if (select.filter) not_built("filters of free selects");
    out.distinct = distinct;
    return out;
}

}  // namespace zorva::compiler
