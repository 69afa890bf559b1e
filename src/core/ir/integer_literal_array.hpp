#pragma once
// An array written of integer literals. Its elements are int64 in the query
// language, and the server would read them as int4 where they fit (and overflow
// at 2^31 once they are unpacked or aggregated): the writer writes such an array
// as an int8[] unless it is cast to a type of its own, and the compiler gives what
// it passes beside one that type.
#include "core/ir/ir.hpp"

namespace zorva::ir {

// An integer literal, negated or not, or arithmetic of them.
bool is_integer_literal(const IrExpr& expr);

// An array of one or more elements, each an integer literal.
bool is_integer_literal_array(const IrExpr& expr);

}  // namespace zorva::ir
