#pragma once
// Whether an expression is integer-valued: the writer divides such operands with
// floor division, and the compiler asks the same before it wraps an operand.
#include "core/ir/ir.hpp"

namespace zorva::ir {

bool is_integer_expr(const IrExpr& expr);

// A cast to numeric: how the compiler marks the operands of a decimal `//`, which
// the writer floors exactly.
bool is_numeric_cast(const IrExpr& expr);

}  // namespace zorva::ir
