#pragma once
// The Python listener class, PgconListener, and `pgcon_listen`, which opens
// one: a dedicated LISTEN connection whose notifications call Python
// callbacks (on a runtime thread, holding the interpreter lock), and which
// also runs statements of its own.
#include "py/bind/bind.hpp"

namespace zorva::py {

// Adds the function `pgcon_listen`, then the class `PgconListener`. Throws
// Raised.
void add_listener(PyObject* module);

}  // namespace zorva::py
