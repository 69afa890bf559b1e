#pragma once
// The Python transaction class, PgconTransaction, and the pool method that
// opens one, PgconPool.transaction. A transaction object is one shared state
// (an asynchronous mutex over the open transaction, if it is still open) that
// every task a method starts copies, so a running statement keeps the state
// alive after the Python object is gone.
#include "py/bind/bind.hpp"

namespace zorva::py {

// PgconPool.transaction, for the pool's method table.
const Callable& pool_transaction_method();

// Adds the class `PgconTransaction`. Throws Raised.
void add_transaction(PyObject* module);

}  // namespace zorva::py
