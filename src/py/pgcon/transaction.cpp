// PgconTransaction and PgconPool.transaction: the statements of one explicit
// transaction, as asyncio awaitables.
//
// Every method converts its arguments here, on the calling thread, so a bad
// argument is raised by the call itself, then hands one task to the runtime.
// The tasks of one transaction take turns through its asynchronous mutex,
// which a statement holds across its round trip: statements issued together
// (gathered) run one after another, in the order they were called, for each
// call takes its place in the mutex's line before its task is handed over. COMMIT
// and ROLLBACK take the transaction out of the slot before they are sent and
// let the mutex go at once; from then on the object is closed, whatever the
// server answers.
#include "py/pgcon/transaction.hpp"

#include <fmt/format.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "common/text/quote.hpp"
#include "common/text/utf8.hpp"
#include "pgcon/transaction.hpp"
#include "py/async/bridge.hpp"
#include "py/frame/exceptions.hpp"
#include "py/frame/registry.hpp"
#include "py/pgcon/compiled.hpp"
#include "py/pgcon/given_up.hpp"
#include "py/pgcon/pool.hpp"
#include "py/pgcon/replies.hpp"
#include "py/pgcon_errors.hpp"
#include "py/rows/row_set.hpp"
#include "py/values/query_params.hpp"
#include "py/values/values.hpp"
#include "runtime/async_mutex.hpp"

namespace zorva::py {
namespace {

using pgcon::Error;
using pgcon::PgTransaction;
using pgcon::Reply;
using pgcon::Request;
using pgcon::RowForm;

constexpr std::string_view kClosedMessage = "transaction already committed or rolled back";
constexpr auto kParams = query_params;

struct TxState {
    runtime::AsyncMutex mutex;
    // The open transaction; empty for good once commit or rollback took it.
    // Guarded by the mutex.
    std::optional<PgTransaction> slot;
    // The statement that a stop reached while it ran, or whose task was
    // cancelled in the middle of its command: the transaction takes no more
    // statements, and only a rollback ends it. Guarded by the mutex.
    std::optional<std::string> interrupted;
};
using TxPtr = std::shared_ptr<TxState>;

struct TransactionClass {
    using Value = TxPtr;
    static constexpr const char* name = "PgconTransaction";
};
using TransactionType = Class<TransactionClass>;

// Why a call failed: the object was Closed already, or the database (or the
// connection) refused.
struct Closed {};
using Failure = std::variant<Closed, Error>;
template <class T>
using Outcome = std::expected<T, Failure>;

Error interrupted_error(std::string_view sql) {
    // A long statement is cut at a character boundary: the message names it,
    // it does not reproduce it.
    constexpr std::size_t kShown = 120;
    std::string_view shown = sql;
    const bool cut = shown.size() > kShown;
    if (cut) {
        std::size_t end = kShown;
        while (end > 0 && text::is_utf8_continuation(sql[end])) --end;
        shown = shown.substr(0, end);
    }
    return Error::message(fmt::format(
        "the transaction takes no more statements: the statement {}{} was cancelled while it ran; "
        "roll the transaction back",
        text::quoted(shown), cut ? "..." : ""));
}

// ---- Tasks (runtime threads, no interpreter lock) ---------------------------

asio::awaitable<std::expected<PgTransaction, Error>> begin_task(pgcon::PgPool pool, std::string isolation) {
    co_return co_await pool.begin(std::move(isolation));
}

// Notes the running statement when its task unwinds (it was cancelled) while
// the connection is in the middle of the statement's command, or when a stop
// reached one of its commands. Lives inside the mutex's hold.
class InterruptWatch {
public:
    InterruptWatch(TxState& tx, std::string sql) : tx_(tx), sql_(std::move(sql)) {}
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    ~InterruptWatch() {
        if (finished_ || !tx_.slot || !tx_.slot->client().in_command()) return;
        tx_.interrupted = std::move(sql_);
    }
    void finished() noexcept { finished_ = true; }
    // The caller gave up while a command of the statement ran, and the
    // server was asked to stop it: whatever it did, the request may yet
    // reach a later statement, so the transaction takes no more.
    void stopped() {
        finished_ = true;
        if (tx_.slot) tx_.interrupted = std::move(sql_);
    }

private:
    TxState& tx_;
    std::string sql_;
    bool finished_ = false;
};

// With `metrics` (a compiled statement), the statement is timed from once
// the mutex is held and the slot checked to its reply, and recorded.
asio::awaitable<Outcome<Reply>> statement_task(TxPtr tx, runtime::AsyncMutex::Ticket place, Request request,
                                               std::shared_ptr<ReplyObserver> metrics = nullptr) {
    auto held = co_await tx->mutex.lock(std::move(place));
    if (!tx->slot) co_return std::unexpected(Failure(Closed{}));
    if (tx->interrupted) co_return std::unexpected(Failure(interrupted_error(*tx->interrupted)));
    // Run after a COMMIT of the caller's own, the statement would be
    // committed at once, whatever rollback() later says.
    if (tx->slot->ended_by_a_statement()) co_return std::unexpected(Failure(pgcon::transaction_ended_inside()));
    InterruptWatch watch(*tx, request.sql);
    const auto gate = request.gate;
    pgcon::Timing timing;
    auto reply = co_await tx->slot->execute(std::move(request), metrics ? &timing : nullptr);
    // A stop can reach a command only while it runs: what stands now stands
    // for good, whenever the caller gives up.
    if (tx->slot->client().stop_reached()) {
        watch.stopped();
    } else {
        watch.finished();
    }
    if (gate) gate->left_transaction_open(tx->slot->takes_statements());
    if (metrics && !stopped_for_caller(gate)) metrics->observe(timing, reply);
    if (!reply) co_return std::unexpected(Failure(std::move(reply.error())));
    co_return std::move(*reply);
}

enum class Ending { Commit, Rollback };

asio::awaitable<Outcome<void>> end_task(TxPtr tx, runtime::AsyncMutex::Ticket place, Ending ending,
                                        pgcon::SendGatePtr gate = nullptr) {
    std::optional<PgTransaction> taken;
    std::optional<std::string> interrupted;
    {
        auto held = co_await tx->mutex.lock(std::move(place));
        taken = std::exchange(tx->slot, std::nullopt);
        interrupted = std::exchange(tx->interrupted, std::nullopt);
    }
    if (!taken) co_return std::unexpected(Failure(Closed{}));
    if (interrupted) {
        // Never committed. Rolled back here once the stop can reach nothing
        // more; given back, the pool does the same, or closes a connection
        // left in the middle of a command (the server then rolls back).
        if (ending == Ending::Commit) {
            taken.reset();
            co_return std::unexpected(Failure(interrupted_error(*interrupted)));
        }
        const bool settled = co_await taken->client().settle_stop();
        if (!settled) {
            taken.reset();
            co_return Outcome<void>();
        }
    }
    // The server would answer with a warning alone: a commit reported done
    // after a ROLLBACK of the caller's own, or a rollback after a COMMIT.
    if (taken->ended_by_a_statement()) co_return std::unexpected(Failure(pgcon::transaction_ended_inside()));
    std::expected<void, Error> done;
    if (ending == Ending::Commit) {
        done = co_await PgTransaction::commit(std::move(*taken), std::move(gate));
    } else {
        done = co_await PgTransaction::rollback(std::move(*taken));
    }
    if (!done) co_return std::unexpected(Failure(std::move(done.error())));
    co_return Outcome<void>();
}

// ---- Completions (the loop's thread, under the interpreter lock) ------------

[[noreturn]] void raise_failure(Failure&& failure) {
    if (auto* error = std::get_if<Error>(&failure)) raise_pgcon_err(std::move(*error));
    raise_pgcon_error(kClosedMessage);
}

PyObject* new_transaction(std::expected<PgTransaction, Error>&& begun) {
    return guard([&] {
        if (!begun) raise_pgcon_err(std::move(begun.error()));
        auto state = std::make_shared<TxState>();
        state->slot.emplace(std::move(*begun));
        return TransactionType::wrap(std::move(state));
    });
}

PyObject* rows_of(Outcome<Reply>&& reply) {
    return guard([&] {
        if (!reply) raise_failure(std::move(reply.error()));
        return column0_values(reply->rows);
    });
}

PyObject* row_set_of(Outcome<Reply>&& reply) {
    return guard([&] {
        if (!reply) raise_failure(std::move(reply.error()));
        return make_row_set(std::move(reply->rows), true);
    });
}

PyObject* count_of(Outcome<Reply>&& reply) {
    return guard([&] {
        if (!reply) raise_failure(std::move(reply.error()));
        return to_python(reply->count);
    });
}

PyObject* none_of_reply(Outcome<Reply>&& reply) {
    return guard([&] {
        if (!reply) raise_failure(std::move(reply.error()));
        return Ref::borrow(Py_None);
    });
}

PyObject* none_of_end(Outcome<void>&& done) {
    return guard([&] {
        if (!done) raise_failure(std::move(done.error()));
        return Ref::borrow(Py_None);
    });
}

// The server's error in answer to COMMIT (a deferred constraint, a trigger,
// a cancel) rolled the transaction back; its message alone does not say so.
PyObject* none_of_commit(Outcome<void>&& done) {
    return guard([&] {
        if (done) return Ref::borrow(Py_None);
        auto* error = std::get_if<Error>(&done.error());
        const auto state = error != nullptr ? error->sqlstate() : std::nullopt;
        if (error != nullptr && error->db_error() != nullptr && state != "25P01" && state != "25P02") {
            raise_pgcon_err(std::move(*error), "COMMIT failed: the transaction was rolled back, nothing of it was "
                                               "committed");
        }
        raise_failure(std::move(done.error()));
    });
}

// ---- Bindings ----------------------------------------------------------------

const TxPtr& state_of(PyObject* self) { return TransactionType::value(self); }

template <class T, class Convert>
Ref start(asio::awaitable<T> task, Convert convert) {
    return Ref::checked(async::spawn(std::move(task), convert));
}

// A statement of the transaction: given up when cancelled before it was sent,
// not once it has been.
const Error* database_error(const Failure& failure) { return std::get_if<Error>(&failure); }

template <class Convert>
Ref start_statement(PyObject* self, Request request, Convert convert, std::shared_ptr<ReplyObserver> metrics = nullptr) {
    auto check = give_up_unless_sent(request);
    auto gate = request.gate;
    const TxPtr& tx = state_of(self);
    return Ref::checked(async::spawn(statement_task(tx, tx->mutex.ticket(), std::move(request), std::move(metrics)),
                                     unless_stopped(std::move(gate), Sent::InTransaction, convert, &database_error), async::Lifetime::Own,
                                     std::move(check)));
}

const Signature kTransaction{"transaction($self, isolation)"};
constexpr std::string_view kTransactionDoc =
    "Starts an explicit transaction on a fresh pooled connection.\n"
    "\n"
    "`isolation` names its isolation level, exactly as one of:\n"
    "\n"
    "    \"read_uncommitted\"  READ UNCOMMITTED\n"
    "    \"read_committed\"    READ COMMITTED\n"
    "    \"repeatable_read\"   REPEATABLE READ\n"
    "    \"serializable\"      SERIALIZABLE\n"
    "\n"
    "Returns an awaitable of a `PgconTransaction`. Any other name fails the\n"
    "awaitable with QueryError, once a connection was checked out and given back.";

Ref transaction(PyObject* self, const CallArgs& call) {
    auto [isolation] = kTransaction.bind(call, text);
    return start(begin_task(PgconPoolType::value(self), std::move(isolation)), &new_transaction);
}

const Signature kQuery{"query($self, sql, params)"};
constexpr std::string_view kQueryDoc =
    "Runs one statement of the transaction with the positional parameters\n"
    "`params` ($1, $2, ...) and returns an awaitable of a list with column 0 of\n"
    "every row as a Python value. A row of a type created since the pool learnt\n"
    "the database's types makes the transaction read them on its connection and\n"
    "decode the rows received again; the statement is not run twice.";

Ref query(PyObject* self, const CallArgs& call) {
    auto [sql, params] = kQuery.bind(call, text, kParams);
    Request request{.sql = std::move(sql), .params = std::move(params)};
    return start_statement(self, std::move(request), &rows_of);
}

const Signature kExecute{"execute($self, sql, params)"};
constexpr std::string_view kExecuteDoc =
    "Runs one statement of the transaction with the positional parameters\n"
    "`params` and returns an awaitable of the number of rows it affected.";

Ref execute(PyObject* self, const CallArgs& call) {
    auto [sql, params] = kExecute.bind(call, text, kParams);
    Request request{.sql = std::move(sql), .params = std::move(params), .form = RowForm::Count};
    return start_statement(self, std::move(request), &count_of);
}

const Signature kQueryCompiled{"query_compiled($self, compiled, params, globals=None)"};
constexpr std::string_view kQueryCompiledDoc =
    "Runs the compiled query `compiled` in the transaction with the positional\n"
    "parameters `params` and returns an awaitable of a `RowSet` holding column 0\n"
    "of every row. `globals`, a JSON text checked as the pool's `query_compiled`\n"
    "checks it, is set as `zorva.globals` for the triggers and rewrite functions\n"
    "of the rest of the transaction; the query itself reads a global from its\n"
    "own `__global__` parameter. The query is timed and counted in the query\n"
    "metrics under `compiled.shape_id`. As with `query`, a row of a type created\n"
    "since the pool learnt the database's types is decoded after reading them.";

Ref query_compiled(PyObject* self, const CallArgs& call) {
    auto compiled = bind_compiled_call(kQueryCompiled, call, RowForm::Column0);
    return start_statement(self, std::move(compiled.request), &row_set_of, std::move(compiled.metrics));
}

const Signature kExecuteCompiled{"execute_compiled($self, compiled, params, globals=None)"};
constexpr std::string_view kExecuteCompiledDoc =
    "Runs the compiled statement `compiled` in the transaction like\n"
    "`query_compiled` and returns an awaitable of the number of rows it affected.";

Ref execute_compiled(PyObject* self, const CallArgs& call) {
    auto compiled = bind_compiled_call(kExecuteCompiled, call, RowForm::Count);
    return start_statement(self, std::move(compiled.request), &count_of, std::move(compiled.metrics));
}

const Signature kBatchExecute{"batch_execute($self, sql)"};
constexpr std::string_view kBatchExecuteDoc =
    "Runs any number of statements separated by semicolons, without parameters,\n"
    "in one round trip inside the transaction; returns an awaitable of None.";

Ref batch_execute(PyObject* self, const CallArgs& call) {
    auto [sql] = kBatchExecute.bind(call, text);
    Request request{.sql = std::move(sql), .form = RowForm::Batch};
    return start_statement(self, std::move(request), &none_of_reply);
}

const Signature kCommit{"commit($self)"};
constexpr std::string_view kCommitDoc =
    "Commits the transaction and gives its connection back to the pool; returns\n"
    "an awaitable of None. The object is closed from then on, also when COMMIT\n"
    "fails (the transaction is then rolled back) and when the transaction had\n"
    "failed before, which the server rolls back instead: that is an error.";

Ref commit(PyObject* self, const CallArgs& call) {
    kCommit.bind(call);
    // Cancelled before COMMIT goes out, nothing is committed; once it has
    // gone out, the caller learns whether it committed (given_up.hpp).
    auto gate = std::make_shared<pgcon::SendGate>();
    async::CancelCheck check = [gate] { return gate->withdraw(); };
    const TxPtr& tx = state_of(self);
    return Ref::checked(async::spawn(end_task(tx, tx->mutex.ticket(), Ending::Commit, gate),
                                     unless_stopped(gate, Sent::Commit, &none_of_commit, &database_error), async::Lifetime::Own,
                                     std::move(check)));
}

const Signature kRollback{"rollback($self)"};
constexpr std::string_view kRollbackDoc =
    "Rolls the transaction back and gives its connection back to the pool;\n"
    "returns an awaitable of None. The object is closed from then on.";

Ref rollback(PyObject* self, const CallArgs& call) {
    kRollback.bind(call);
    const TxPtr& tx = state_of(self);
    return start(end_task(tx, tx->mutex.ticket(), Ending::Rollback), &none_of_end);
}

constexpr std::string_view kTransactionClassDoc =
    "An explicit transaction on one pooled connection.\n"
    "\n"
    "Made by `PgconPool.transaction`; it cannot be constructed directly. Its\n"
    "statements run on the transaction's connection one at a time: calls issued\n"
    "together wait for one another. `commit` or `rollback` ends it; after that every\n"
    "method fails with ZorvaPgconError. A statement that fails leaves the\n"
    "transaction open in the server's failed state until it is rolled back. An\n"
    "object dropped while its transaction is open gives the connection back to\n"
    "the pool, which rolls the transaction back before anyone else uses it.";

}  // namespace

const Callable& pool_transaction_method() {
    static const Callable callable = method<&transaction>(kTransaction, kTransactionDoc);
    return callable;
}

void add_transaction(PyObject* module) {
    static const ClassSpec spec{
        .doc = kTransactionClassDoc,
        .new_function = nullptr,
        .attributes = {},
        .methods =
            {
                method<&query>(kQuery, with_cancel_rules(kQueryDoc, Sent::InTransaction)),
                method<&execute>(kExecute, with_cancel_rules(kExecuteDoc, Sent::InTransaction)),
                method<&query_compiled>(kQueryCompiled, with_cancel_rules(kQueryCompiledDoc, Sent::InTransaction)),
                method<&execute_compiled>(kExecuteCompiled, with_cancel_rules(kExecuteCompiledDoc, Sent::InTransaction)),
                method<&batch_execute>(kBatchExecute, with_cancel_rules(kBatchExecuteDoc, Sent::InTransaction)),
                method<&commit>(kCommit, with_cancel_rules(kCommitDoc, Sent::Commit)),
                method<&rollback>(kRollback, kRollbackDoc),
            },
    };
    add_class<TransactionClass>(module, spec);
}

}  // namespace zorva::py
