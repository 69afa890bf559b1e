#pragma once
// The operands of the operator nodes a pointer's default may be made of, for
// the walks that judge such a value node by node.
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::compiler {

// Appends the operands of `e` in the order they are examined; false, with
// nothing appended, when `e` is not one of those operators.
bool push_operands(const ir::IrExpr& e, std::vector<const ir::IrExpr*>& out);

}  // namespace zorva::compiler
