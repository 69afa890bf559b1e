#pragma once
// A bound of a slice of text or of an array, as the slice operator and the
// slicing functions read it. A pure function of its operands.
#include "core/ir/ir.hpp"

namespace zorva::compiler {

// A slice bound counted from the end when negative, as a position is: the
// length of the value added to it, and no position before the first. It is an
// int4, which substr and array bounds take (an int8 bound matches neither). A
// bound written as a literal of 0 or more is left as it is.
ir::IrExpr slice_bound_from_end(ir::IrExpr bound, const ir::IrExpr& container, bool is_array);

// A position in an array counted from the end when negative, the array's
// length added to it; one still before the first element is no position, so
// that reading it gives no value. A literal of 0 or more is left as it is.
ir::IrExpr position_from_end(ir::IrExpr position, const ir::IrExpr& array);

}  // namespace zorva::compiler
