// The database API of the module: pgcon_connect and PgconPool.
#include "py/bind/bind.hpp"
#include "py/pgcon/pool.hpp"
#include "py/steps.hpp"

namespace zorva::py {

int register_pgcon(PyObject* module) {
    return guard_status([&] { add_pool(module); });
}

}  // namespace zorva::py
