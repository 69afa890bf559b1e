#pragma once
// Statements as the bodies of WITH steps, read back by name: any statement as a
// step's body, and the one-column body of a computed global's step.
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

std::string emit_dml_as_cte_source(const ir::IrStmt& stmt);

// Always one column, "value".
std::string emit_for_global_cte(const ir::IrStmt& stmt);

}  // namespace zorva::sql
