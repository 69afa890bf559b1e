#pragma once
// The conditions a filter joins with AND, left to right: `a AND (b AND c)` is a,
// b, c. A chain of any length is walked in a loop.
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

void conditions_of(const ir::IrExpr& filter, std::vector<const ir::IrExpr*>& out);

}  // namespace zorva::sql
