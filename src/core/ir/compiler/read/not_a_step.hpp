#pragma once
// The statements that are never computed as a step of a larger one.
#include "core/ir/ir.hpp"

namespace zorva::compiler {

// Fails when `stmt` is a search, or a group that yields groups or a projection,
// about to become a CTE (a `with` binding, a sub-select computed first, a
// union operand): their rows are only ever the result of a statement.
void refuse_as_step(const ir::IrStmt& stmt);

}  // namespace zorva::compiler
