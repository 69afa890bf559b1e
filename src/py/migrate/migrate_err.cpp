/*
 * Tests for a database error first, because raise_pgcon_err throws; every other error becomes
 * ValueError.
 */
#include "py/migrate/migrate_err.hpp"

#include "py/bind/guard.hpp"
#include "py/pgcon_errors.hpp"

namespace zorva::py {

void raise_migrate_err(migrate::MigrateError error) {
    if (const pgcon::Error* db = error.db()) raise_pgcon_err(*db);
    raise(PyExc_ValueError, error.display());
}

}  // namespace zorva::py
