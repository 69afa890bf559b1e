// introspect_db_state: a live database's structure as a DbState, read from its catalogue
// by an awaitable task.
#include <expected>
#include <string_view>
#include <utility>

#include "core/live_state/state_from_catalogue.hpp"
#include "migrate/catalogue.hpp"
#include "py/async/bridge.hpp"
#include "py/bind/bind.hpp"
#include "py/diff/db_state.hpp"
#include "py/frame/registry.hpp"
#include "py/pgcon/pool.hpp"
#include "py/pgcon_errors.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

using Outcome = std::expected<diff::DbState, pgcon::Error>;

// Runtime thread, no interpreter lock.
asio::awaitable<Outcome> introspect_task(pgcon::PgPool pool) {
    // The task owns the pool handle, so it does not depend on the Python object it was taken from.
    auto rows = co_await migrate::read_catalogue(std::move(pool));
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    // The state is built here too, so that the loop's thread only has to wrap it.
    co_return live_state::state_from_catalogue(*rows);
}

// The loop's thread, under the interpreter lock.
PyObject* new_db_state(Outcome&& state) {
    // raise_pgcon_err has to leave by an exception, as the line after it dereferences the state.
    // guard() stands between that exception and the caller, which expects a plain PyObject
    // pointer.
    return guard([&] {
        if (!state) raise_pgcon_err(std::move(state.error()));
        return wrap_db_state(std::move(*state));
    });
}

const Signature kIntrospect{"introspect_db_state(pool)"};
constexpr std::string_view kIntrospectDoc = "Query pg_catalog and return a `DbState` describing the live database.";

Ref introspect_db_state(PyObject*, const CallArgs& call) {
    // The pool is converted before the task exists, so a wrong argument fails in the call and not
    // in the awaitable.
    auto [pool] = kIntrospect.bind(call, value_of<PgconPoolClass>);
    return Ref::checked(async::spawn(introspect_task(std::move(pool)), &new_db_state, async::Lifetime::Loop));
}

}  // namespace

int register_introspect(PyObject* module) {
    return guard_status([&] {
        // Static, so that the callable outlives this call, as the function added to the module
        // does.
        static const Callable introspect = function<&introspect_db_state>(kIntrospect, kIntrospectDoc);
        add_function(module, introspect);
    });
}

}  // namespace zorva::py
