#pragma once
// Compiled expressions that hold several values, read as arrays.
#include "core/ir/ir.hpp"

namespace zorva::compiler {

// Whether the expression is an array built from rows, or a conditional whose
// branches are such arrays or null (not both null).
bool yields_array(const ir::IrExpr& expr);

// The one value of a path walk instead of the array of its values; any other
// expression unchanged.
ir::IrExpr set_walk_as_scalar(ir::IrExpr expr);

}  // namespace zorva::compiler
