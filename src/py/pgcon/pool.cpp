// PgconPool and pgcon_connect: hand-written SQL on pooled connections, as
// asyncio awaitables.
//
// Every method converts its Python arguments here, on the calling thread, so a
// bad argument or an unconvertible parameter is raised by the call itself and
// no task is started. The task gets its own copy of the PgPool handle, which
// keeps the pool alive after the Python object is gone, and runs without the
// interpreter lock. Rows stay decoded values until the task has ended; they
// become Python objects in one pass when the result is handed to the awaitable.
#include "py/pgcon/pool.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "py/async/bridge.hpp"
#include "py/frame/registry.hpp"
#include "py/pgcon/compiled.hpp"
#include "py/pgcon/given_up.hpp"
#include "py/pgcon/loop_front.hpp"
#include "py/pgcon/replies.hpp"
#include "py/pgcon/transaction.hpp"
#include "py/pgcon_errors.hpp"
#include "py/values/query_params.hpp"
#include "py/values/values.hpp"

namespace zorva::py {
namespace {

using pgcon::Error;
using pgcon::PgPool;
using value::DecodedValue;
using Params = std::vector<DecodedValue>;

// Turns the `params` argument of query, execute and query_named into decoded values, which those
// methods move straight into Request::params.
constexpr auto kParams = query_params;

// ---- Tasks (runtime threads, no interpreter lock) ---------------------------

asio::awaitable<std::expected<PgPool, Error>> connect_task(std::string dsn, std::size_t max_size) {
    // The coroutine takes `dsn` by value, so its frame owns the string: it may run after
    // pgcon_connect has returned, when a reference would dangle.
    co_return co_await PgPool::connect(std::move(dsn), max_size);
}

// The registry snapshot is taken when the task first runs, not at the call.
asio::awaitable<std::expected<pgcon::Reply, Error>> execute_task(PgPool pool, pgcon::Request request,
                                                                std::shared_ptr<ReplyObserver> observer = nullptr) {
    // With nobody to tell, no Timing is handed to the pool and the reply goes straight back.
    if (!observer) co_return co_await pool.execute(std::move(request));
    // Copied out first, because the next call moves `request` away and the gate is still needed
    // after it to tell whether the caller gave up.
    const auto gate = request.gate;
    pgcon::Timing timing;
    // `timing` lives in the coroutine's frame, so its address stays valid while the call is
    // suspended. The reply is held in a local so that the observer sees the outcome, error or not,
    // before the completion turns it into Python objects.
    auto reply = co_await pool.execute(std::move(request), &timing);
    // A call its caller gave up on is not measured.
    if (!stopped_for_caller(gate)) observer->observe(timing, reply);
    co_return reply;
}

// Holds its own copy of the pool handle, as execute_task does, so a pool object dropped meanwhile
// does not end the refresh.
asio::awaitable<std::expected<void, Error>> refresh_types_task(PgPool pool) {
    co_return co_await pool.refresh_types();
}

// ---- Completions (the loop's thread, under the interpreter lock) ------------

PyObject* new_pool(std::expected<PgPool, Error>&& opened) {
    return guard([&] {
        // The raise has to leave the lambda, since the next line dereferences `opened`; the other
        // completions rely on the same.
        if (!opened) raise_pgcon_connect_err(std::move(opened.error()));
        return PgconPoolType::wrap(std::move(*opened));
    });
}

// Column 0 of each row, as one Python value per row.
PyObject* rows_list(std::expected<pgcon::Reply, Error>&& reply) {
    return guard([&] {
        if (!reply) raise_pgcon_err(std::move(reply.error()));
        // column0_values converts each element of `rows` whole and picks no column itself, so
        // column 0 has to be chosen while decoding. That is why query leaves Request::form at its
        // default.
        return column0_values(reply->rows);
    });
}

// One dict per row, keyed by column name.
PyObject* named_rows_list(std::expected<pgcon::Reply, Error>&& reply) {
    return guard([&] {
        if (!reply) raise_pgcon_err(std::move(reply.error()));
        return named_row_dicts(reply->rows);
    });
}

// Reads only the count and ignores any rows, which is why execute asks for RowForm::Count.
PyObject* row_count(std::expected<pgcon::Reply, Error>&& reply) {
    return guard([&] {
        if (!reply) raise_pgcon_err(std::move(reply.error()));
        return to_python(reply->count);
    });
}

PyObject* no_reply(std::expected<pgcon::Reply, Error>&& reply) {
    return guard([&] {
        if (!reply) raise_pgcon_err(std::move(reply.error()));
        // Success carries nothing to convert. The caller of a completion receives a reference of
        // its own, hence one is taken to None.
        return Ref::borrow(Py_None);
    });
}

// The counterpart of no_reply for a task that yields no Reply at all.
PyObject* nothing(std::expected<void, Error>&& done) {
    return guard([&] {
        if (!done) raise_pgcon_err(std::move(done.error()));
        return Ref::borrow(Py_None);
    });
}

// For tasks without a send gate, namely connecting and refreshing types: no check is passed for a
// cancelled awaitable. Statements go through start_pool_request or batch_execute instead.
template <class T, class Convert>
Ref start(asio::awaitable<T> task, Convert convert) {
    return Ref::checked(async::spawn(std::move(task), convert));
}


// ---- Bindings ----------------------------------------------------------------

const Signature kConnect{"pgcon_connect(dsn, max_size)"};
constexpr std::string_view kConnectDoc = "Opens a new pool against `dsn`, returning a `PgconPool` handle.";

Ref pgcon_connect(PyObject*, const CallArgs& call) {
    auto [dsn, max_size] = kConnect.bind(call, text, u64);
    // A pool that cannot be opened is reported by new_pool through the awaitable, not by this
    // call.
    return start(connect_task(std::move(dsn), static_cast<std::size_t>(max_size)), &new_pool);
}

// A reference into the Python object, valid only while `self` is. Tasks take PgPool by value, so
// they copy the handle before the method returns.
const PgPool& pool_of(PyObject* self) { return PgconPoolType::value(self); }

// The names stand in the order of the converters given to bind and of the values it returns;
// `$self` is not among them. Change all three together.
const Signature kQuery{"query($self, sql, params)"};
constexpr std::string_view kQueryDoc =
    "Runs one statement with the positional parameters `params` ($1, $2, ...) and\n"
    "returns an awaitable of a list with column 0 of every row as a Python value.\n"
    "A row of a type created since the pool learnt the database's types makes the\n"
    "pool rediscover them and decode the rows received again; the statement is not\n"
    "run twice.";

Ref query(PyObject* self, const CallArgs& call) {
    auto [sql, params] = kQuery.bind(call, text, kParams);
    pgcon::Request request{.sql = std::move(sql), .params = std::move(params)};
    // Two converters for two routes: Form::Column0 builds the list straight from the result on the
    // loop, rows_list from a decoded reply. Both must give the same list.
    return start_pool_request(pool_of(self), std::move(request), {&rows_list, RowsBuilder::Form::Column0});
}

const Signature kExecute{"execute($self, sql, params)"};
constexpr std::string_view kExecuteDoc =
    "Runs one statement with the positional parameters `params` and returns an\n"
    "awaitable of the number of rows it affected.";

Ref execute(PyObject* self, const CallArgs& call) {
    auto [sql, params] = kExecute.bind(call, text, kParams);
    pgcon::Request request{.sql = std::move(sql), .params = std::move(params), .form = pgcon::RowForm::Count};
    // No row form is given, so the count is converted by row_count on either route.
    return start_pool_request(pool_of(self), std::move(request), {&row_count});
}

const Signature kQueryNamed{"query_named($self, sql, params)"};
constexpr std::string_view kQueryNamedDoc =
    "Runs one statement with the positional parameters `params` and returns an\n"
    "awaitable of a list with one dict per row, mapping every column name to its\n"
    "value.";

Ref query_named(PyObject* self, const CallArgs& call) {
    auto [sql, params] = kQueryNamed.bind(call, text, kParams);
    pgcon::Request request{.sql = std::move(sql), .params = std::move(params), .form = pgcon::RowForm::Named};
    // Columns are set from left to right, so on the loop `select 1 as a, 2 as a` gives {"a": 2}: a
    // repeated name keeps its last value.
    return start_pool_request(pool_of(self), std::move(request), {&named_rows_list, RowsBuilder::Form::Named});
}

const Signature kBatchExecute{"batch_execute($self, sql)"};
constexpr std::string_view kBatchExecuteDoc =
    "Runs any number of statements separated by semicolons (DO blocks included),\n"
    "without parameters, in one round trip; returns an awaitable of None.";

Ref batch_execute(PyObject* self, const CallArgs& call) {
    auto [sql] = kBatchExecute.bind(call, text);
    pgcon::Request request{.sql = std::move(sql), .form = pgcon::RowForm::Batch};
    // The check and the gate are taken before spawn is called: its arguments are evaluated in no
    // fixed order, and one of them moves `request`.
    auto check = give_up_unless_sent(request);
    auto gate = request.gate;
    return Ref::checked(async::spawn(execute_task(pool_of(self), std::move(request)),
                                     unless_stopped(std::move(gate), Sent::Alone, &no_reply), async::Lifetime::Own,
                                     std::move(check)));
}

const Signature kRefreshTypes{"refresh_types($self)"};
constexpr std::string_view kRefreshTypesDoc =
    "Rediscovers the database's own types (enums, domains, composites, arrays of\n"
    "those, pgvector's vector) and drops every pooled connection's prepared\n"
    "statements; returns an awaitable of None. Call it after changing types.";

Ref refresh_types(PyObject* self, const CallArgs& call) {
    // Nothing is bound; the call is there to refuse arguments.
    kRefreshTypes.bind(call);
    return start(refresh_types_task(pool_of(self)), &nothing);
}

constexpr std::string_view kPoolDoc =
    "A connected pool.\n"
    "\n"
    "Made by `pgcon_connect`; it cannot be constructed directly. An application\n"
    "holds one pool per configured database connection, not one per process, and\n"
    "shares it: the object is immutable, any number of calls may run on it at\n"
    "once, and each call checks a connection out for its own length. There is no\n"
    "close method: the connections go when the pool and every running call are\n"
    "gone.";

}  // namespace

std::function<bool()> give_up_unless_sent(pgcon::Request& request) {
    // A gate already present is kept, so the check and whoever sends the statement share one.
    if (!request.gate) request.gate = std::make_shared<pgcon::SendGate>();
    // The lambda owns a share of the gate and stays usable after `request` has been moved into a
    // task.
    return [gate = request.gate] { return gate->withdraw(); };
}

Ref start_pool_request(const PgPool& pool, pgcon::Request request, LoopConverters convert) {
    if (!request.gate) request.gate = std::make_shared<pgcon::SendGate>();
    // `convert` is passed as a copy, leaving its observer for the runtime route below. The
    // future's reference changes hands without being counted again.
    if (auto future = start_on_loop(pool, request, convert)) return Ref::steal(future.release());
    // A null future means either an error or "use the runtime", and only the pending exception
    // tells them apart. This must come before any other Python call.
    if (PyErr_Occurred()) throw Raised{};
    // `request` is still whole here, since start_on_loop moves from it only when it returns a
    // future.
    auto check = give_up_unless_sent(request);
    auto gate = request.gate;
    // A statement whose loop is gone is cancelled, which gives its
    // connection back to the pool rather than hold it to the end.
    return Ref::checked(async::spawn(execute_task(pool, std::move(request), std::move(convert.observer)),
                                     unless_stopped(std::move(gate), Sent::Alone, convert.reply), async::Lifetime::Loop,
                                     std::move(check)));
}

// Tasks still running hold their own handles, so the pool may outlive this call; only the loops
// are told.
void PgconPoolClass::object_gone(pgcon::PgPool& pool) noexcept { retire_loop_fronts(pool); }

void add_pool(PyObject* module) {
    static const Callable connect = function<&pgcon_connect>(kConnect, kConnectDoc);
    add_function(module, connect);
    // Built on the first call and kept for the life of the process. Every method listed here but
    // refresh_types has the cancel rules added to its doc, as refresh_types runs without a gate.
    static const ClassSpec spec = [] {
        ClassSpec pool{
            .doc = kPoolDoc,
            .new_function = nullptr,
            .attributes = {},
            .methods =
                {
                    method<&query>(kQuery, with_cancel_rules(kQueryDoc, Sent::Alone)),
                    method<&execute>(kExecute, with_cancel_rules(kExecuteDoc, Sent::Alone)),
                    method<&query_named>(kQueryNamed, with_cancel_rules(kQueryNamedDoc, Sent::Alone)),
                    method<&batch_execute>(kBatchExecute, with_cancel_rules(kBatchExecuteDoc, Sent::Alone)),
                    method<&refresh_types>(kRefreshTypes, kRefreshTypesDoc),
                },
        };
        for (auto& m : pool_compiled_methods()) pool.methods.push_back(std::move(m));
        pool.methods.push_back(pool_transaction_method());
        return pool;
    }();
    add_class<PgconPoolClass>(module, spec);
}

}  // namespace zorva::py
