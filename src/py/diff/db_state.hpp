#pragma once
// The Python class DbState: an opaque handle on one snapshot of a database's structure,
// made by introspection and the diff functions and passed back into the diff functions.
// Python code cannot construct one and reads nothing from it.
#include "core/diff/db_state.hpp"
#include "py/bind/class.hpp"

namespace zorva::py {

struct DbStateClass {
    using Value = diff::DbState;
    static constexpr const char* name = "DbState";
};
using DbStateType = Class<DbStateClass>;

// A new DbState object owning the snapshot. Throws Raised.
Ref wrap_db_state(diff::DbState state);

}  // namespace zorva::py
