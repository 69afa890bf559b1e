/*
 * Builds a select over one bound source, moving source, shape and filter in rather than copying
 * them.
 */
#include "core/ir/ir.hpp"

namespace zorva::ir {

IrSelect IrSelect::schema_bound(IrSource source, std::vector<IrShapePointer> shape, std::optional<IrExpr> filter) {
    IrSelect out;
    out.rows.emplace_back(IrRowSource::Bound{std::move(source), std::move(shape)});
    out.filter = std::move(filter);
    return out;
}

}  // namespace zorva::ir
