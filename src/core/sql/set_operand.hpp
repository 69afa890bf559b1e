#pragma once
// One side of a set operation between expressions, as a select of one column.
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

std::string set_operand(const ir::IrExpr& expr);

}  // namespace zorva::sql
