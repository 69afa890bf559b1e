#pragma once
// Whether an expression is integer-valued: the writer divides such operands with
// floor division, and the compiler asks the same before it wraps an operand.
#include "core/ir/ir.hpp"

namespace zorva::ir {

bool is_integer_expr(const IrExpr& expr);

}  // namespace zorva::ir
