#pragma once
// Whether one value may turn out to be the empty set only when the statement
// runs: a parameter bound to none, the empty set of a type, an operator, a cast
// or a conditional over such a value, an element or a slice of one, a sub-select,
// a key or a position of a JSON value, a JSON null cast to another type, or a
// call (of one value or an aggregate) other than those with a value over
// nothing. The writer gives a
// statement of such a value no row where it has none, rather than one holding
// a null.
#include "core/ir/ir.hpp"

namespace zorva::ir {

bool may_be_empty(const IrExpr& expr);

}  // namespace zorva::ir
