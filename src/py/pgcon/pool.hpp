#pragma once
// The Python pool class, PgconPool: one pgcon::PgPool, shared by every task a
// method call starts. Other bindings that take a `pool` argument (the
// transaction class, introspection, the migration functions) read it with the
// converter `py::instance<PgconPoolClass>` or `py::value_of<PgconPoolClass>`.
#include <functional>

#include "pgcon/pool.hpp"
#include "pgcon/request.hpp"
#include "py/bind/bind.hpp"
#include "py/pgcon/loop_front.hpp"

namespace zorva::py {

struct PgconPoolClass {
    using Value = pgcon::PgPool;
    static constexpr const char* name = "PgconPool";
    // The pool's connections parked on event loops go back once idle, so that
    // they close with the pool rather than with the loops.
    static void object_gone(pgcon::PgPool& pool) noexcept;
};
using PgconPoolType = Class<PgconPoolClass>;

// Starts `request` on the pool: on a connection parked on the caller's loop
// when one is free, else as a task on the runtime. Returns the awaitable.
// Throws Raised.
Ref start_pool_request(const pgcon::PgPool& pool, pgcon::Request request, LoopConverters convert);

// Gives `request` a send gate (pgcon/send_gate.hpp) unless it has one, and
// returns what its awaitable asks when cancelled: a call whose statement has
// not gone out is given up, one whose statement has is not.
std::function<bool()> give_up_unless_sent(pgcon::Request& request);

// Adds `pgcon_connect`, then the class `PgconPool`. Throws Raised.
void add_pool(PyObject* module);

}  // namespace zorva::py
