#pragma once
// The rows of a reply as Python values, built in one pass on the thread that
// completes the awaitable (holding the interpreter lock). Shared by every
// object that runs hand-written SQL: the pool, a transaction, a listener.
#include <optional>

#include "pgcon/error.hpp"
#include "pgcon/statements.hpp"
#include "pgcon/type_registry.hpp"
#include "py/bind/ref.hpp"

namespace zorva::py {

// A new list with one Python value per row (column 0 of each). Throws Raised.
Ref column0_values(const pgcon::Rows& rows);

// A new list with one dict per row, mapping each column name to its value.
// Throws Raised.
Ref named_row_dicts(const pgcon::Rows& rows);

// The same two forms straight from one result, on the loop: each cell is
// read and converted in turn, so no list of decoded rows is built. A cell
// that cannot be decoded stops the conversion: the answer is null, with the
// error in `failed` and no Python exception set (the caller heals an unknown
// type, or maps the error). Throws Raised.
Ref column0_from_result(const pgcon::ResultView& result, const pgcon::ExtensionOids& types,
                        std::optional<pgcon::Error>& failed);
Ref named_dicts_from_result(const pgcon::ResultView& result, const pgcon::ExtensionOids& types,
                            std::optional<pgcon::Error>& failed);

}  // namespace zorva::py
