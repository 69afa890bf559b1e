#pragma once
// The rows of a reply as Python values, built in one pass on the thread that
// completes the awaitable (holding the interpreter lock). Shared by every
// object that runs hand-written SQL: the pool, a transaction, a listener.
#include "pgcon/statements.hpp"
#include "py/bind/ref.hpp"

namespace zorva::py {

// A new list with one Python value per row (column 0 of each). Throws Raised.
Ref column0_values(const pgcon::Rows& rows);

// A new list with one dict per row, mapping each column name to its value.
// Throws Raised.
Ref named_row_dicts(const pgcon::Rows& rows);

}  // namespace zorva::py
