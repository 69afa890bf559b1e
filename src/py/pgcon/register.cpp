// The database API of the module, in the order its names are added:
// pgcon_connect, PgconPool, PgconTransaction, pgcon_listen, PgconListener.
#include "py/bind/bind.hpp"
#include "py/pgcon/listener.hpp"
#include "py/pgcon/pool.hpp"
#include "py/pgcon/transaction.hpp"
#include "py/steps.hpp"

namespace zorva::py {

int register_pgcon(PyObject* module) {
    return guard_status([&] {
        add_pool(module);
        add_transaction(module);
        add_listener(module);
    });
}

}  // namespace zorva::py
