#pragma once
// Expressions that give rows where they stand: a set-returning call in a
// select list is run once per value of its set, and so is whatever is built of
// it there. The compiler asks this where it chooses a form, the writer where
// it reads such rows in FROM.
#include "core/ir/ir.hpp"

namespace zorva::ir {

// Whether the expression is the rows of one array unnested, `unnest(a)`: the
// form array_unpack takes, and a set held as an array read as rows again.
bool unpacks_array(const IrExpr& expr);

// Whether an expression runs a set-returning call in the row it stands in (a
// call the library or the schema declares to give rows, an unpacked array),
// through the calls, operators and casts over it and the arrays and tuples
// built of it; not inside a sub-select of its own.
bool runs_row_call(const IrExpr& expr);

}  // namespace zorva::ir
