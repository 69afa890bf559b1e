#pragma once
// The union of statements that each yield one scalar column "v".
#include <string>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// One select: column 0 `result` a one-slot record around the value, then the
// value itself as "v". The parts are "_u0", "_u1", ... in list order.
std::string emit_scalar_union(const std::vector<ir::IrStmt>& stmts);

}  // namespace zorva::sql
