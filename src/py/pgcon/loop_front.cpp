#include "py/pgcon/loop_front.hpp"

#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>

#include <asio/awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <asio/steady_timer.hpp>

#include <chrono>
#include <mutex>

#include "pgcon/statements.hpp"
#include "runtime/runtime.hpp"
#include "py/async/bridge.hpp"
#include "py/async/entered_context.hpp"
#include "py/async/loop_hub.hpp"
#include "py/async/weak_callable.hpp"
#include "py/bind/guard.hpp"
#include "py/pgcon/given_up.hpp"

// g++ 12 takes asio's coroutine frame allocation (awaitable_frame_base's operator new
// and its sized operator delete) for a mismatched pair once both are inlined into some of
// these coroutines (GCC bug 109224).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace zorva::py {
namespace {

using async::LoopHub;
using async::PyRef;
using pgcon::Error;
using pgcon::PgPool;
using pgcon::PooledClient;
using pgcon::Reply;
using pgcon::Request;
using Outcome = std::expected<Reply, Error>;

std::atomic<std::size_t> parked_count{0};

// How long a front's loop has to give its idle connections back before they
// are taken from another thread.
constexpr std::chrono::milliseconds kUnansweredRelease{50};

struct Names {
    PyObject* add_reader;
    PyObject* remove_reader;
    PyObject* add_writer;
    PyObject* remove_writer;
};

const Names* names() {
    static Names* cached = nullptr;
    if (cached != nullptr) return cached;
    auto* n = new Names{PyUnicode_InternFromString("add_reader"), PyUnicode_InternFromString("remove_reader"),
                        PyUnicode_InternFromString("add_writer"), PyUnicode_InternFromString("remove_writer")};
    if (!n->add_reader || !n->remove_reader || !n->add_writer || !n->remove_writer) return nullptr;
    cached = n;
    return cached;
}

class Front;

// One connection parked on a loop, and the request it runs (if any).
struct Parked final : async::Cancellable, pgcon::Connection::RowSink, std::enable_shared_from_this<Parked> {
    std::weak_ptr<Front> front;
    PooledClient lease;
    int fd = -1;
    PyObject* reader = nullptr;  // the loop's callback for this socket, made once
    PyObject* writer = nullptr;  // made the first time a send waits for room
    bool writing = false;

    // `busy`, `stolen` and, while idle, `lease` change under the front's
    // mutex: a checkout that the loop does not answer may take an idle
    // connection from another thread.
    bool busy = false;
    bool stolen = false;
    Request request;
    pgcon::ExtensionOidsPtr types;
    PyRef future;
    PyRef context;
    ReplyToPython convert = nullptr;
    std::optional<RowsBuilder::Form> rows;
    std::shared_ptr<ReplyObserver> observer;
    bool decoded_rows = false;  // the rows stay decoded values
    pgcon::Timing timing;
    pgcon::StatementPtr statement;  // the request's, once it is sent here
    std::size_t received = 0;       // bytes that arrived after the first read
    bool read_before = false;       // the request's answer was read from already
    std::chrono::steady_clock::time_point sent{};  // when the request was sent here

    // A streamed result: its rows so far, and what stopped their conversion
    // (a cell that cannot be decoded, or a Python exception). From a row of
    // a type the registry does not know on, the rows are kept as they came,
    // to be decoded once the registry is healed.
    bool streaming = false;
    std::optional<RowsBuilder> built;
    pgcon::Rows decoded;  // the rows so far, when they stay decoded values
    std::optional<Error> stream_failed;
    std::vector<pgcon::ResultPtr> held;
    PyObject* raised[3] = {nullptr, nullptr, nullptr};  // PyErr_Fetch's three

    ~Parked() override {
        async::release_later(reader);
        async::release_later(writer);
    }
    void cancelled() override;
    // A statement that has gone out is not given up: it is asked to stop,
    // and its outcome is the call's.
    bool may_cancel() override { return !busy || !request.gate || request.gate->withdraw(); }
    void row(pgcon::ResultPtr& result) override;
    // Whether the request's rows are built straight from its result here.
    bool rows_on_loop() const { return rows && !observer && request.decodes(); }
    // Whether the request's rows stay decoded values, which a streamed
    // result collects here as they come.
    bool decodes_on_loop() const { return decoded_rows && request.decodes(); }
    // Whether the streamed rows stopped at a type the registry does not know
    // (and not at a Python exception): the rest waits in `held`.
    bool stream_needs_heal() const noexcept {
        return stream_failed && stream_failed->heals() && raised[0] == nullptr;
    }
    // Sets the Python exception that stopped a streamed result again, if one
    // did; whether it did.
    bool restore_raised() noexcept {
        if (raised[0] == nullptr) return false;
        PyErr_Restore(raised[0], raised[1], raised[2]);
        raised[0] = raised[1] = raised[2] = nullptr;
        return true;
    }
    // Drops what a streamed result left; holding the interpreter lock.
    void end_stream() noexcept {
        streaming = false;
        built.reset();
        decoded.clear();
        stream_failed.reset();
        held.clear();
        for (auto*& r : raised) Py_CLEAR(r);
    }
    // Lets go of everything the call held, its future first; holding the
    // interpreter lock.
    void drop_call() {
        future.reset();
        context.reset();
        end_stream();
        statement.reset();
        observer.reset();
        request = Request{};
        types.reset();
    }
};

// On the loop's thread, holding the lock, inside the caller's context: the
// connection reads the streamed result there.
void Parked::row(pgcon::ResultPtr& result) {
    if (stream_failed || raised[0] != nullptr) {
        if (stream_needs_heal()) held.push_back(std::move(result));
        return;  // otherwise the rest is read and dropped
    }
    if (decoded_rows) {
        const pgcon::ResultView view(result.get());
        for (std::size_t i = 0; i < view.rows(); ++i) {
            const int at = static_cast<int>(i);
            auto v = request.form == pgcon::RowForm::Column0 ? pgcon::decode_result_column(result.get(), at, *types)
                                                             : pgcon::decode_row_named(result.get(), at, *types);
            if (!v) {
                stream_failed = std::move(v.error());
                break;
            }
            decoded.push_back(std::move(*v));
        }
        if (stream_needs_heal()) held.push_back(std::move(result));
        return;
    }
    const int appended = guard_status([&] {
        if (!built) built.emplace(*rows, *types);
        return built->append(pgcon::ResultView(result.get()), stream_failed) ? 0 : -1;
    });
    if (appended != 0 && PyErr_Occurred()) PyErr_Fetch(&raised[0], &raised[1], &raised[2]);
    if (stream_needs_heal()) held.push_back(std::move(result));
}

// How a request goes on on the runtime.
enum class Stage {
    Run,     // from the start: the statement is not prepared on the connection (or
             // no longer: the server refused it as stale)
    Finish,  // the command is running: read the rest, decode
    Heal,    // the rows received carry a type the registry does not know
    Elsewhere,  // the statement never ran and its connection is gone: another one runs it
};

// `held` is what Heal decodes again: the results received, or the rest of a
// streamed result from its first undecodable row on, whose rows decoded
// before it are `before`. `retry_stale` is off once the server has refused
// the statement as stale.
asio::awaitable<Outcome> go_on(PgPool pool, PooledClient lease, Request request, pgcon::ExtensionOidsPtr types,
                               Stage stage, std::vector<pgcon::ResultPtr> held, bool retry_stale, pgcon::Timing timing,
                               std::shared_ptr<ReplyObserver> observer, pgcon::Rows before) {
    pgcon::Connection::Outcome results = std::move(held);
    if (stage == Stage::Run) {
        results = co_await pool.submit(lease, request, retry_stale);
    } else if (stage == Stage::Elsewhere) {
        results = co_await pool.submit_elsewhere(lease, request);
    } else if (stage == Stage::Finish) {
        results = co_await lease->complete(false);
        const auto rerun = results ? pgcon::Rerun::No : pgcon::forget_stale_statement(*lease, request, results.error());
        if (rerun == pgcon::Rerun::Here && retry_stale) {
            results = co_await pool.submit(lease, request, false);
        } else if (rerun == pgcon::Rerun::Elsewhere) {
            results = co_await pool.submit_elsewhere(lease, request);
        }
    }
    Outcome result = std::unexpected(Error(pgcon::ClientError("connection closed")));
    if (results) {
        result = co_await pool.shape_healing(*lease, request, *results, *types);
        if (result && !before.empty()) {
            result->rows.insert(result->rows.begin(), std::make_move_iterator(before.begin()),
                                std::make_move_iterator(before.end()));
        }
    } else {
        result = std::unexpected(std::move(results.error()));
    }
    results = pgcon::Connection::Outcome();
    lease = PooledClient();  // back to the pool before the clock stops
    if (observer && !stopped_for_caller(request.gate)) {
        timing.stop = std::chrono::steady_clock::now();
        observer->observe(timing, result);
    }
    co_return result;
}

PyObject* reader_entry(PyObject* capsule, PyObject*);
PyObject* writer_entry(PyObject* capsule, PyObject*);
PyMethodDef reader_def = {"_zorva_pg_readable", reader_entry, METH_NOARGS, nullptr};
PyMethodDef writer_def = {"_zorva_pg_writable", writer_entry, METH_NOARGS, nullptr};
constexpr const char* kCapsule = "zorva.parked_connection";

PyObject* bound(PyMethodDef* def, const std::shared_ptr<Parked>& parked) {
    return async::weak_callable(def, kCapsule, parked);
}

class Front final : public PgPool::Lender, public std::enable_shared_from_this<Front> {
public:
    using Key = std::pair<const void*, const void*>;  // (hub, pool)
    Front(PgPool p, std::shared_ptr<LoopHub> h, Key k) : pool(std::move(p)), hub(std::move(h)), key(k) {}

    const PgPool pool;
    const std::shared_ptr<LoopHub> hub;
    const Key key;
    std::atomic<bool> retired{false};  // the pool's Python object is gone
    std::vector<std::shared_ptr<Parked>> parked;  // the loop's thread only
    std::mutex mutex;                              // see Parked
    std::atomic<bool> release_asked{false};
    bool closed = false;

    // Any thread: the hub runs the release on the loop. A loop that does
    // not run (it is between two run_until_complete calls, or its thread is
    // blocked) cannot answer, so what is still idle a little later is taken
    // from another thread; the loop removes those sockets' readers when it
    // runs again.
    void release_idle() override {
        if (release_asked.exchange(true)) return;
        struct Release final : async::LoopWork {
            std::weak_ptr<Front> front;
            void run() override {
                if (auto f = front.lock()) f->give_back_idle();
            }
        };
        auto work = std::make_unique<Release>();
        work->front = weak_from_this();
        (void)hub->post(std::move(work));
        auto timer = std::make_shared<asio::steady_timer>(runtime::global().executor(), kUnansweredRelease);
        timer->async_wait([timer, weak = weak_from_this()](std::error_code ec) {
            if (auto f = weak.lock(); f && !ec) f->steal_idle();
        });
    }

    void give_back_idle() {
        release_asked.store(false);
        for (auto& p : std::vector<std::shared_ptr<Parked>>(parked)) {
            if (!p->busy) (void)unpark(*p);
        }
        leave_if_retired();
    }

    // Once a retired front holds nothing, it goes, and its copy of the pool
    // with it.
    void leave_if_retired();

    // Any thread, without the interpreter lock.
    void steal_idle() {
        release_asked.store(false);
        if (!pool.has_waiters()) return;
        std::vector<PooledClient> taken;
        {
            std::lock_guard lock(mutex);
            for (auto& p : parked) {
                if (p->busy || p->stolen || !p->lease) continue;
                p->stolen = true;
                taken.push_back(std::move(p->lease));
            }
        }
        parked_count.fetch_sub(taken.size());
        taken.clear();  // back to the pool, which hands them to the waiting checkouts
    }

    // An idle parked connection, or a newly leased one parked now, marked
    // busy; null when none can be had at once (with no exception set) or on
    // failure (exception set).
    std::shared_ptr<Parked> idle_connection() {
        if (retired.load()) return nullptr;
        std::vector<std::shared_ptr<Parked>> leaving;
        std::shared_ptr<Parked> found;
        {
            std::lock_guard lock(mutex);
            for (auto& p : parked) {
                if (p->busy) continue;
                // A server that ended the session while the loop was busy
                // elsewhere (its reader never ran) has left its farewell in
                // the socket: read now, not taken for the answer to the
                // statement about to be sent.
                if (!p->stolen && p->lease && p->lease->check_alive()) {
                    p->busy = true;
                    found = p;
                    break;
                }
                leaving.push_back(p);  // taken elsewhere, or ended while idle
            }
        }
        for (auto& p : leaving) (void)unpark(*p);
        if (found) return found;
        auto lease = pool.lease_idle();
        if (!lease) return nullptr;
        auto p = park(std::move(*lease));
        // A loop that cannot watch the socket (one without add_reader) is
        // served on the runtime instead; the connection went back with `p`.
        if (!p) PyErr_Clear();
        return p;
    }

    std::shared_ptr<Parked> park(PooledClient lease) {
        auto p = std::make_shared<Parked>();
        p->front = weak_from_this();
        p->fd = lease->socket();
        p->lease = std::move(lease);
        p->busy = true;  // the caller's from the start
        p->reader = bound(&reader_def, p);
        if (p->reader == nullptr || p->fd < 0) return nullptr;
        // A socket taken from this loop earlier may have had this number;
        // its stale registration goes first.
        for (auto& q : std::vector<std::shared_ptr<Parked>>(parked)) {
            if (q->fd == p->fd) (void)unpark(*q);
        }
        PyObject* fd = PyLong_FromLong(p->fd);
        if (fd == nullptr) return nullptr;
        // The runtime's reactor lets go of the socket while the loop waits on
        // it, so its traffic wakes no runtime thread.
        p->lease->detach_from_runtime();
        PyObject* added = PyObject_CallMethodObjArgs(hub->loop(), names()->add_reader, fd, p->reader, nullptr);
        Py_DECREF(fd);
        if (added == nullptr) return nullptr;  // the lease goes back to the pool with `p`
        Py_DECREF(added);
        {
            std::lock_guard lock(mutex);
            parked.push_back(p);
        }
        parked_count.fetch_add(1);
        return p;
    }

    // Takes the connection off the loop: its reader (and writer) removed,
    // out of the front. The lease is the caller's (dropping it gives the
    // connection back to the pool).
    PooledClient unpark(Parked& p) {
        PooledClient lease;
        bool was_stolen = false;
        std::shared_ptr<Parked> keep;
        {
            std::lock_guard lock(mutex);
            const auto it = std::find_if(parked.begin(), parked.end(), [&](const auto& q) { return q.get() == &p; });
            if (it == parked.end()) return std::move(p.lease);
            keep = *it;
            parked.erase(it);
            was_stolen = p.stolen;
            lease = std::move(p.lease);
        }
        if (!was_stolen) parked_count.fetch_sub(1);
        if (!closed) {
            PyObject* fd = PyLong_FromLong(p.fd);
            if (fd != nullptr) {
                PyObject* removed = PyObject_CallMethodOneArg(hub->loop(), names()->remove_reader, fd);
                if (removed == nullptr) PyErr_WriteUnraisable(hub->loop());
                Py_XDECREF(removed);
                if (p.writing) {
                    removed = PyObject_CallMethodOneArg(hub->loop(), names()->remove_writer, fd);
                    if (removed == nullptr) PyErr_WriteUnraisable(hub->loop());
                    Py_XDECREF(removed);
                }
                Py_DECREF(fd);
            }
        }
        p.writing = false;
        return lease;
    }

    // Moves the request of `p` to the runtime, with its connection (see
    // go_on for `held`, `retry_stale` and `before`). `partial` holds the rows
    // of a streamed result converted before one could not be decoded: the
    // rest is appended to it.
    bool hand_over(Parked& p, Stage stage, std::vector<pgcon::ResultPtr> held = {}, bool retry_stale = true,
                   PyRef partial = PyRef(), pgcon::Rows before = {}) {
        auto keep = p.shared_from_this();
        PyRef future = std::move(p.future);
        PyRef context = std::move(p.context);
        if (future) hub->unwatch(future.get());
        PooledClient lease = unpark(p);  // still busy until it has left the front: no steal meanwhile
        async::CancelCheck check;
        if (auto gate = p.request.gate) check = [gate] { return gate->withdraw(); };
        auto gate = p.request.gate;
        auto task = go_on(pool, std::move(lease), std::move(p.request), std::move(p.types), stage, std::move(held),
                          retry_stale, p.timing, std::move(p.observer), std::move(before));
        const auto convert = p.convert;
        if (!partial) {
            return async::spawn_into(
                hub, std::move(future), std::move(context), std::move(task),
                unless_stopped(std::move(gate), Sent::Alone,
                               [convert](Outcome&& outcome) { return convert(std::move(outcome)); }),
                async::Lifetime::Loop, std::move(check));
        }
        return async::spawn_into(
            hub, std::move(future), std::move(context), std::move(task),
            [convert, gate = std::move(gate), partial = std::move(partial)](Outcome&& outcome) mutable -> PyObject* {
                if (stopped_for_caller(gate)) return raise_stopped(*gate, Sent::Alone, outcome);
                if (outcome) if_cancelled_after(gate, Sent::Alone);
                PyObject* rest = convert(std::move(outcome));
                if (rest == nullptr) return nullptr;
                const Py_ssize_t n = PyList_GET_SIZE(partial.get());
                const int joined = PyList_SetSlice(partial.get(), n, n, rest);
                Py_DECREF(rest);
                return joined == 0 ? partial.release() : nullptr;
            },
            async::Lifetime::Loop, std::move(check));
    }

    // Where the request of `p`, whose command ended with `results`, may run
    // again (a stale refusal, the connection perhaps dead by now).
    static pgcon::Rerun rerun_after(Parked& p, pgcon::Connection::Outcome& results) {
        if (results) return pgcon::Rerun::No;
        return pgcon::forget_stale_statement(*p.lease, p.request, results.error());
    }

    // The request of `p` is over: the observer is told, then the outcome
    // goes to its future, here.
    void conclude(Parked& p, Outcome outcome) {
        if (p.observer && !stopped_for_caller(p.request.gate)) {
            p.timing.stop = std::chrono::steady_clock::now();
            p.observer->observe(p.timing, outcome);
        }
        deliver(p, std::move(outcome));
    }

    // The request of `p` is over: hands the outcome to its future, here.
    void deliver(Parked& p, Outcome outcome) {
        if (!outcome) pgcon::name_refused_null(p.request, outcome.error());
        auto keep = p.shared_from_this();
        PyRef future = std::move(p.future);
        PyRef context = std::move(p.context);
        const auto convert = p.convert;
        const auto gate = p.request.gate;
        hub->unwatch(future.get());
        async::Completion completion = [convert, &gate, &outcome]() -> PyObject* {
            if (stopped_for_caller(gate)) return raise_stopped(*gate, Sent::Alone, outcome);
            if (outcome) if_cancelled_after(gate, Sent::Alone);
            return convert(std::move(outcome));
        };
        async::deliver_outcome(future.get(), context.get(), nullptr, completion);
        settled(p);
    }

    void advanced(Parked& p, pgcon::Connection::Progress progress) {
        using P = pgcon::Connection::Progress;
        if (progress == P::Write && !p.writing) {
            if (p.writer == nullptr) p.writer = bound(&writer_def, p.shared_from_this());
            PyObject* fd = PyLong_FromLong(p.fd);
            PyObject* added = fd == nullptr || p.writer == nullptr
                                  ? nullptr
                                  : PyObject_CallMethodObjArgs(hub->loop(), names()->add_writer, fd, p.writer, nullptr);
            Py_XDECREF(fd);
            if (added == nullptr) {
                PyErr_Clear();
                (void)hand_over(p, Stage::Finish);  // the runtime waits for room instead
                return;
            }
            Py_DECREF(added);
            p.writing = true;
            return;
        }
        if (progress != P::Write && p.writing) {
            PyObject* fd = PyLong_FromLong(p.fd);
            PyObject* removed = fd == nullptr ? nullptr : PyObject_CallMethodOneArg(hub->loop(), names()->remove_writer, fd);
            if (removed == nullptr) PyErr_Clear();
            Py_XDECREF(removed);
            Py_XDECREF(fd);
            p.writing = false;
        }
        if (progress != P::Done) return;
        auto results = p.lease->finish();
        if (p.statement) {
            p.statement->last_loop_bytes = std::max<std::size_t>(p.received, 1);
            if (p.streaming) {
                if (p.decoded_rows) p.statement->last_loop_rows = p.decoded.size();
            } else if (results && results->size() == 1) {
                p.statement->last_loop_rows = pgcon::ResultView(results->front().get()).rows();
            }
        }
        if (p.streaming) {
            finish_stream(p, std::move(results));
            return;
        }
        if (const auto rerun = rerun_after(p, results); rerun != pgcon::Rerun::No) {
            // Refused before it ran: prepared again and run once more, there
            // (or on another connection when this one died meanwhile).
            const Stage stage = rerun == pgcon::Rerun::Here ? Stage::Run : Stage::Elsewhere;
            if (!hand_over(p, stage, {}, false)) PyErr_WriteUnraisable(hub->loop());
            return;
        }
        if (results && p.rows_on_loop() && results->size() == 1) {
            finish_rows(p, std::move(*results));
            return;
        }
        Outcome outcome = results ? pgcon::shape_reply(p.request, *results, *p.types)
                                  : Outcome(std::unexpected(std::move(results.error())));
        if (!outcome && p.request.decodes() && outcome.error().heals()) {
            if (!hand_over(p, Stage::Heal, std::move(*results))) PyErr_WriteUnraisable(hub->loop());
            return;
        }
        conclude(p, std::move(outcome));
    }

    // The rows of the request of `p` become Python values here, a cell at a
    // time, in the caller's context; an unknown type goes to the runtime to
    // be healed, with the same future and the same rows.
    void finish_rows(Parked& p, std::vector<pgcon::ResultPtr> results) {
        auto keep = p.shared_from_this();
        PyObject* future = p.future.get();
        hub->unwatch(future);
        if (!async::future_pending(future)) {
            settled(p);  // cancelled meanwhile: nobody wants the rows
            return;
        }
        std::optional<Error> failed;
        bool heal = false;
        if (stopped_for_caller(p.request.gate)) {
            // Given up once it was out: the rows are nobody's, what the
            // statement did is the caller's to learn.
            const async::EnteredContext entered(p.context.get(), future);
            async::settle(future, raise_stopped(*p.request.gate, Sent::Alone, nullptr));
            settled(p);
            return;
        }
        {
            const async::EnteredContext entered(p.context.get(), future);
            PyObject* result = guard([&]() -> PyObject* {
                RowsBuilder built(*p.rows, *p.types);
                return built.append(pgcon::ResultView(results.front().get()), failed) ? built.take().release() : nullptr;
            });
            const bool undecoded = result == nullptr && failed && !PyErr_Occurred();
            heal = undecoded && failed->heals();
            if (!heal) {
                if (undecoded) result = p.convert(std::unexpected(std::move(*failed)));
                if (result != nullptr) if_cancelled_after(p.request.gate, Sent::Alone);
                async::settle(future, result);
                Py_XDECREF(result);
            }
        }
        if (!heal) {
            settled(p);
        } else if (!hand_over(p, Stage::Heal, std::move(results))) {
            PyErr_WriteUnraisable(hub->loop());
        }
    }

    // The streamed request of `p` is over: its rows, converted as they came,
    // or what stopped them, go to its future. An unknown type is healed on
    // the runtime, which decodes the rows kept from the first undecodable one
    // on; the statement is not run again. A statement refused as stale
    // before it ran (no row came) is run again there.
    void finish_stream(Parked& p, pgcon::Connection::Outcome results) {
        auto keep = p.shared_from_this();
        hub->unwatch(p.future.get());
        p.streaming = false;
        const bool pending = async::future_pending(p.future.get());
        if (const auto rerun = rerun_after(p, results); rerun != pgcon::Rerun::No && pending) {
            p.end_stream();
            const Stage stage = rerun == pgcon::Rerun::Here ? Stage::Run : Stage::Elsewhere;
            if (!hand_over(p, stage, {}, false)) PyErr_WriteUnraisable(hub->loop());
            return;
        }
        if (results && results->size() == 1 && p.stream_needs_heal() && pending) {
            std::vector<pgcon::ResultPtr> rest = std::move(p.held);
            rest.push_back(std::move(results->front()));
            if (p.decoded_rows) {
                pgcon::Rows before = std::move(p.decoded);
                p.end_stream();
                if (!hand_over(p, Stage::Heal, std::move(rest), true, PyRef(), std::move(before))) {
                    PyErr_WriteUnraisable(hub->loop());
                }
                return;
            }
            PyRef partial;
            if (p.built) {
                PyObject* list = guard([&] { return p.built->take().release(); });
                if (list == nullptr) {
                    // No room for the list: that error is the call's outcome.
                    PyObject* raised_now[3] = {nullptr, nullptr, nullptr};
                    PyErr_Fetch(&raised_now[0], &raised_now[1], &raised_now[2]);
                    async::Completion failed = [raised_now]() -> PyObject* {
                        PyErr_Restore(raised_now[0], raised_now[1], raised_now[2]);
                        return nullptr;
                    };
                    async::deliver_outcome(p.future.get(), p.context.get(), nullptr, failed);
                    settled(p);
                    return;
                }
                partial = PyRef::steal(list);
            }
            p.end_stream();
            if (!hand_over(p, Stage::Heal, std::move(rest), true, std::move(partial))) {
                PyErr_WriteUnraisable(hub->loop());
            }
            return;
        }
        if (p.decoded_rows) {
            // The result that ends a streamed one holds no rows.
            Outcome outcome = std::unexpected(Error::message("unexpected results for a statement"));
            if (!results) {
                outcome = std::unexpected(std::move(results.error()));
            } else if (p.stream_failed) {
                outcome = std::unexpected(std::move(*p.stream_failed));
            } else if (results->size() == 1) {
                pgcon::Reply reply;
                reply.freed.note(p.received);
                reply.rows = std::move(p.decoded);
                outcome = std::move(reply);
            }
            conclude(p, std::move(outcome));
            return;
        }
        async::Completion completion = [&p, &results]() -> PyObject* {
            if (stopped_for_caller(p.request.gate)) return raise_stopped(*p.request.gate, Sent::Alone, results);
            if (!results) return p.convert(std::unexpected(std::move(results.error())));
            if (results->size() != 1) return p.convert(std::unexpected(Error::message("unexpected results for a statement")));
            // The result's end holds no rows, but it starts the list when no
            // row came.
            p.row(results->front());
            if (p.restore_raised()) return nullptr;
            if (p.stream_failed) return p.convert(std::unexpected(std::move(*p.stream_failed)));
            if_cancelled_after(p.request.gate, Sent::Alone);
            return p.built->take().release();
        };
        async::deliver_outcome(p.future.get(), p.context.get(), nullptr, completion);
        settled(p);
    }

    // Whether a call other than the one of `p` runs on this front.
    bool others_busy(const Parked& p) {
        std::lock_guard lock(mutex);
        return std::any_of(parked.begin(), parked.end(), [&](const auto& q) { return q.get() != &p && q->busy; });
    }

    // The request of `p` is over; the connection stays parked unless
    // checkouts wait elsewhere or it can take no more.
    void settled(Parked& p) {
        p.drop_call();
        // A connection whose session a statement may have changed goes back
        // to the pool, which resets it before its next user.
        const bool leave = !p.lease || !p.lease->usable() || p.lease->session_state_changed() || retired.load() ||
                           pool.has_waiters();
        if (leave) {
            (void)unpark(p);
            leave_if_retired();
            return;
        }
        std::lock_guard lock(mutex);
        p.busy = false;
    }

    void readable(Parked& p) {
        if (!p.busy) {
            // Nothing was asked: the server's own message (a notice, or the
            // error that comes before it ends the session); or the socket
            // now serves another owner, and only its reader is left here.
            bool leave = false;
            {
                std::lock_guard lock(mutex);
                leave = p.stolen || !p.lease || !p.lease->read_input();
            }
            if (leave) (void)unpark(p);
            return;
        }
        // Whatever has arrived is read at once, a chunk after another, while
        // the socket holds more (a loop round trip per chunk would cost
        // more). A streamed result is converted as it is read, in the
        // caller's context, and stays on the loop to its end.
        //
        // A result that comes in several turns counts each turn's bytes; only
        // the first read of all goes uncounted (a small result costs no
        // extra system call).
        const bool counted = p.read_before;
        if (!counted && p.statement && p.sent != std::chrono::steady_clock::time_point{}) {
            const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - p.sent);
            p.statement->last_loop_wait_us =
                static_cast<std::uint32_t>(std::clamp<std::int64_t>(waited.count(), 1, UINT32_MAX));
        }
        p.read_before = true;
        auto progress = pgcon::Connection::Progress::Read;
        {
            const async::EnteredContext entered(p.streaming ? p.context.get() : nullptr, hub->loop());
            for (bool first = true;; first = false) {
                if (!first || counted) {
                    int pending = 0;
                    if (::ioctl(p.fd, FIONREAD, &pending) != 0 || pending <= 0) {
                        if (!first) break;
                        pending = 0;  // the end of the stream, or an error: read it below
                    }
                    p.received += static_cast<std::size_t>(pending);
                    if (p.received > kLoopResultBytes && !p.streaming) {
                        if (p.statement) p.statement->last_loop_bytes = p.received;
                        if (!hand_over(p, Stage::Finish)) PyErr_WriteUnraisable(hub->loop());
                        return;
                    }
                }
                progress = p.lease->advance(true);
                if (progress != pgcon::Connection::Progress::Read) break;
            }
        }
        advanced(p, progress);
    }

    void writable(Parked& p) {
        if (!p.busy) return;
        advanced(p, p.lease->advance(false));
    }

    void loop_closed() {
        closed = true;
        for (auto& p : std::vector<std::shared_ptr<Parked>>(parked)) {
            // An idle connection goes back clean; a busy one is closed (its
            // statement is cancelled on the server) with the lease.
            p->drop_call();
            (void)unpark(*p);
        }
    }
};

void Parked::cancelled() {
    auto f = front.lock();
    if (!f || !busy) return;
    drop_call();
    // The statement is still running: the connection is closed rather than
    // kept waiting for an answer nobody wants, which cancels it on the server.
    auto lease = f->unpark(*this);
    busy = false;
    (void)lease;
}

template <void (Front::*Step)(Parked&)>
PyObject* socket_entry(PyObject* capsule, PyObject*) {
    auto p = async::weak_target<Parked>(capsule, kCapsule);
    if (!p) Py_RETURN_NONE;
    try {
        if (auto f = p->front.lock()) (f.get()->*Step)(*p);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
    Py_RETURN_NONE;
}

PyObject* reader_entry(PyObject* capsule, PyObject* unused) { return socket_entry<&Front::readable>(capsule, unused); }
PyObject* writer_entry(PyObject* capsule, PyObject* unused) { return socket_entry<&Front::writable>(capsule, unused); }

// The fronts by (loop hub, pool), under the interpreter lock.
std::map<Front::Key, std::shared_ptr<Front>>& fronts() {
    static auto* m = new std::map<Front::Key, std::shared_ptr<Front>>;
    return *m;
}

void Front::leave_if_retired() {
    if (!retired.load() || closed) return;
    {
        std::lock_guard lock(mutex);
        if (!parked.empty()) return;
    }
    fronts().erase(key);  // may destroy this front: nothing may follow
}

std::shared_ptr<Front> front_of(const PgPool& pool, const std::shared_ptr<LoopHub>& hub) {
    const auto key = std::make_pair(static_cast<const void*>(hub.get()), pool.identity());
    auto& all = fronts();
    if (const auto it = all.find(key); it != all.end()) return it->second;
    auto front = std::make_shared<Front>(pool, hub, key);
    all.emplace(key, front);
    pool.add_lender(front);
    hub->on_close([key, weak = std::weak_ptr<Front>(front)] {
        auto f = weak.lock();
        fronts().erase(key);
        if (f) f->loop_closed();
    });
    return front;
}

// Polls the socket without sleeping until the statement's answer begins to
// arrive, for as long as kPollAnswerMicros allows given how long it took
// last time (see there); whether it arrived (or the socket failed), so that
// it is read at once. Between two looks the core is offered to whatever else
// waits for it on this one: with more runnable threads than cores, the
// server that is to answer may be one of them. On a core of its own, the
// offer returns at once.
bool await_answer_briefly(int fd, std::chrono::steady_clock::time_point sent, std::uint32_t last_wait_us) {
    if (last_wait_us == 0 || last_wait_us > kPollAnswerMicros || fd < 0) return false;
    const auto until = sent + std::chrono::microseconds(std::min(2 * last_wait_us, kPollAnswerMicros));
    do {
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 0) != 0) return true;
        ::sched_yield();
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace

std::size_t parked_connections() noexcept { return parked_count.load(); }

void retire_loop_fronts(const PgPool& pool) noexcept {
    try {
        for (auto& [key, front] : fronts()) {
            if (key.second != pool.identity()) continue;
            front->retired.store(true);
            front->release_idle();
        }
    } catch (...) {
        // Out of memory: the connections go back when their loops close.
    }
}

PyRef start_on_loop(const PgPool& pool, Request& request, LoopConverters convert) {
    if (request.globals || request.form == pgcon::RowForm::Batch) return PyRef();
    const auto started = std::chrono::steady_clock::now();
    if (names() == nullptr) return PyRef();
    PyRef loop = async::running_loop();
    if (!loop) return PyRef();
    auto hub = LoopHub::of(loop.get());
    if (!hub) return PyRef();
    auto front = front_of(pool, hub);
    auto p = front->idle_connection();
    if (!p) return PyRef();

    PyRef future = async::new_future(loop.get(), request.gate != nullptr);
    PyRef context = future ? PyRef::steal(PyContext_CopyCurrent()) : PyRef();
    if (!context) {
        front->settled(*p);
        return PyRef();
    }
    p->request = std::move(request);
    p->types = pool.types();
    p->convert = convert.reply;
    p->rows = convert.rows;
    p->observer = std::move(convert.observer);
    p->decoded_rows = convert.decoded_rows;
    p->timing = pgcon::Timing{.start = started};
    p->received = 0;
    p->read_before = false;
    p->sent = {};
    p->future = PyRef::borrow(future.get());
    p->context = std::move(context);

    const auto statement = pgcon::find_cached(*p->lease, pgcon::statement_text(p->request));
    if (!statement) {
        // First use of this statement on the connection: prepared on the runtime.
        if (!front->hand_over(*p, Stage::Run)) return PyRef();
        return future;
    }
    auto send = pgcon::bind_statement(*statement, p->request.params, p->request.param_names.get());
    if (!send && pgcon::forget_composite_layouts(*p->lease, pgcon::statement_text(p->request))) {
        // A composite's fields may have changed since: prepared again on the
        // runtime, as at first use.
        if (!front->hand_over(*p, Stage::Run)) return PyRef();
        return future;
    }
    if (!hub->watch(future.get(), p)) {
        request = std::move(p->request);
        front->settled(*p);
        return PyRef();
    }
    if (!send) {
        front->conclude(*p, std::unexpected(std::move(send.error())));
        return future;
    }
    // Sent at the call: from here the caller cannot take the statement back.
    p->lease->next_command_is_statement();
    if (auto begun = p->lease->begin(*send, p->request.gate); !begun) {
        // The connection cannot take a command: it leaves the loop, and the
        // request runs on the runtime with another one.
        hub->unwatch(future.get());
        p->future.reset();
        p->context.reset();
        request = std::move(p->request);
        (void)front->unpark(*p);
        return PyRef();
    }
    p->statement = statement;
    p->lease->note_session_state(statement->changes_session);
    const auto progress = p->lease->advance(false);
    // Streaming starts once the command is sent (nothing goes to the runtime
    // half-way then) and before any of its answer is read; libpq refuses it
    // otherwise, and the result comes whole.
    const std::size_t last = statement->last_loop_bytes;
    const std::size_t rows = std::max<std::size_t>(statement->last_loop_rows, 1);
    const bool worth_streaming =
        last > kStreamResultBytes && (p->rows_on_loop() ? last <= kLoopResultBytes
                                                        : p->decodes_on_loop() && last >= kStreamRowBytes * rows);
    const bool alone = !front->others_busy(*p);
    if (progress == pgcon::Connection::Progress::Read && worth_streaming && alone) {
        p->streaming = p->lease->stream_rows(*p);
    }
    if (progress == pgcon::Connection::Progress::Read) {
        p->sent = std::chrono::steady_clock::now();
        if (alone && await_answer_briefly(p->fd, p->sent, statement->last_loop_wait_us)) {
            // Read here as the loop's reader would: an answer that is whole
            // settles the future before the caller awaits it, which then
            // goes on without a turn of the loop.
            front->readable(*p);
            return future;
        }
    }
    front->advanced(*p, progress);
    return future;
}

}  // namespace zorva::py
