#pragma once
// The one mapping of the migration runner's errors to Python: a migration-file error and
// an ID collision are ValueError with their text; a database error is what pgcon_err
// makes of it (QueryError with its `sqlstate`, ...).
#include "migrate/migrate_error.hpp"

namespace zorva::py {

// Sets the exception and throws Raised. The calling thread holds the interpreter lock.
[[noreturn]] void raise_migrate_err(migrate::MigrateError error);

}  // namespace zorva::py
