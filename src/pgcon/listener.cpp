#include "pgcon/listener.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <deque>
#include <list>
#include <mutex>
#include <shared_mutex>

#include "common/sql_quote.hpp"
#include "pgcon/discovery.hpp"
#include "pgcon/request.hpp"
#include "runtime/waiter.hpp"

namespace zorva::pgcon {
namespace {

// Work for the driving task; a null connection means the connection has
// ended and the work must only report that.
using Job = std::move_only_function<asio::awaitable<void>(Connection*)>;

Error closed_error() { return ClientError("connection closed"); }

}  // namespace

// What the handles and the driving task share. The task holds it too, so it
// outlives every handle; the handles signal their end through `shutdown`.
struct ListenerShared {
    explicit ListenerShared(const asio::any_io_executor& ex) : strand(asio::make_strand(ex)), wake_timer(strand) {}

    std::mutex mutex;
    std::deque<Job> jobs;
    bool shutdown = false;  // every handle is gone
    bool ended = false;     // the task has ended
    std::list<std::shared_ptr<runtime::Waiter>> end_waiters;  // settled when the task ends
    std::int32_t backend_pid = 0;
    bool wake_pending = false;  // work arrived since the task last looked

    // The task runs here; the timer is touched only here.
    asio::strand<asio::any_io_executor> strand;
    // The task's idle wait races the socket against this timer, which a poke
    // cancels. (A channel receive that loses such a race and is cancelled
    // leaves this Asio's channel unable to take the next wake-up, and the
    // task then sleeps through work handed to it.)
    asio::steady_timer wake_timer;

    // Called with `mutex` not held, from any thread.
    void poke(const std::shared_ptr<ListenerShared>& self) {
        {
            std::lock_guard lock(mutex);
            wake_pending = true;
        }
        asio::post(strand, [self] { self->wake_timer.cancel(); });
    }
};

class ListenerCore {
public:
    explicit ListenerCore(std::shared_ptr<ListenerShared> s) : shared(std::move(s)) {}
    ~ListenerCore() {
        {
            std::lock_guard lock(shared->mutex);
            shared->shutdown = true;
        }
        shared->poke(shared);
    }

    const std::shared_ptr<ListenerShared> shared;
    mutable std::shared_mutex types_mutex;
    ExtensionOidsPtr types;
};

namespace {

template <class T>
using Work = std::move_only_function<asio::awaitable<std::expected<T, Error>>(Connection&)>;

template <class T>
using ReplyChannel = asio::experimental::concurrent_channel<void(std::error_code, std::expected<T, Error>)>;

template <class T>
asio::awaitable<void> run_job(std::shared_ptr<ReplyChannel<T>> reply, Work<T> work, Connection* conn) {
    std::expected<T, Error> result = std::unexpected(closed_error());
    if (conn != nullptr) result = co_await work(*conn);
    reply->try_send(std::error_code(), std::move(result));
}

// Hands work to the driving task and waits for its outcome. A caller that
// stops waiting does not stop the work: it runs to its end on the connection,
// which keeps the connection in step.
template <class T>
asio::awaitable<std::expected<T, Error>> submit(std::shared_ptr<ListenerShared> shared, Work<T> work) {
    auto executor = co_await asio::this_coro::executor;
    auto reply = std::make_shared<ReplyChannel<T>>(executor, 1);
    Job job = [reply, work = std::move(work)](Connection* conn) mutable {
        return run_job<T>(reply, std::move(work), conn);
    };
    {
        std::lock_guard lock(shared->mutex);
        if (shared->ended) co_return std::unexpected(closed_error());
        shared->jobs.push_back(std::move(job));
    }
    shared->poke(shared);
    co_return co_await reply->async_receive(asio::use_awaitable);
}

asio::awaitable<std::expected<bool, Error>> run_simple(Connection& c, const std::string& sql) {
    auto r = co_await c.simple_query(sql);
    if (!r) co_return std::unexpected(std::move(r.error()));
    co_return true;
}

asio::awaitable<Connection::Outcome> submit_fresh(Connection& c, const Request& request) {
    co_return co_await submit(c, request);
}

// Sleeps until poked. A poke made after the task last looked for work and
// before this wait was queued is seen through `wake_pending`; one made later
// cancels the queued wait. Both run on the strand, so nothing comes between
// the look at the flag and the queuing.
asio::awaitable<void> wait_for_poke(std::shared_ptr<ListenerShared> shared) {
    {
        std::lock_guard lock(shared->mutex);
        if (shared->wake_pending) co_return;
    }
    shared->wake_timer.expires_at(asio::steady_timer::time_point::max());
    std::error_code ignored;
    co_await shared->wake_timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

asio::awaitable<void> drive(std::shared_ptr<ListenerShared> shared, std::unique_ptr<Connection> conn,
                            PgListener::Handler handler) {
    using namespace asio::experimental::awaitable_operators;
    try {
        for (;;) {
            for (const auto& n : conn->take_notifications()) {
                try {
                    handler(n);
                } catch (...) {
                    // A handler's failure is its own; the connection carries on.
                }
            }
            if (!conn->usable()) break;
            Job job;
            bool stop = false;
            {
                std::lock_guard lock(shared->mutex);
                shared->wake_pending = false;  // whatever it announced is looked at now
                if (!shared->jobs.empty()) {
                    job = std::move(shared->jobs.front());
                    shared->jobs.pop_front();
                } else {
                    stop = shared->shutdown;
                }
            }
            if (job) {
                co_await job(conn.get());
                continue;
            }
            if (stop) break;
            const auto woke = co_await (conn->wait_readable() || wait_for_poke(shared));
            if (woke.index() == 0 && !conn->read_input()) {
                // Notifications that came with the end are still delivered.
                for (const auto& n : conn->take_notifications()) {
                    try {
                        handler(n);
                    } catch (...) {
                    }
                }
                break;
            }
        }
    } catch (...) {
        // The task ends silently; the handles see a closed connection.
    }
    std::deque<Job> pending;
    std::list<std::shared_ptr<runtime::Waiter>> waiters;
    {
        std::lock_guard lock(shared->mutex);
        shared->ended = true;
        pending.swap(shared->jobs);
        waiters.swap(shared->end_waiters);
        for (auto& w : waiters) w->settled = true;
    }
    conn.reset();
    handler = nullptr;
    // Whoever waits for the end learns of it once the connection and the
    // handler's state are gone.
    for (auto& w : waiters) w->complete({});
    for (auto& job : pending) {
        try {
            co_await job(nullptr);
        } catch (...) {
        }
    }
}

}  // namespace

asio::awaitable<std::expected<PgListener, Error>> PgListener::connect(std::string dsn, Handler handler) {
    auto config = session_config(dsn);
    if (!config) co_return std::unexpected(std::move(config.error()));
    auto opened = co_await Connection::open(*config);
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    std::unique_ptr<Connection> conn = std::move(*opened);
    conn->keep_notifications(true);
    conn->forbid_stop();

    auto executor = co_await asio::this_coro::executor;
    auto shared = std::make_shared<ListenerShared>(executor);
    shared->backend_pid = conn->backend_pid();
    auto core = std::make_shared<ListenerCore>(shared);
    // The task is running before anything is asked of the connection.
    asio::co_spawn(shared->strand, drive(shared, std::move(conn), std::move(handler)), asio::detached);

    Work<ExtensionOids> discover = [](Connection& c) { return discover_types(c); };
    auto types = co_await submit<ExtensionOids>(shared, std::move(discover));
    if (!types) co_return std::unexpected(std::move(types.error()));  // dropping the core ends the task
    core->types = std::make_shared<const ExtensionOids>(std::move(*types));
    co_return PgListener(std::move(core));
}

asio::awaitable<std::expected<void, Error>> PgListener::listen(std::string channel) const {
    if (auto ok = refuse_nul(channel, "channel name"); !ok) co_return std::unexpected(std::move(ok.error()));
    auto shared = core_->shared;
    Work<bool> work = [sql = "LISTEN " + sql::qi(channel)](Connection& c) { return run_simple(c, sql); };
    auto done = co_await submit<bool>(shared, std::move(work));
    if (!done) co_return std::unexpected(std::move(done.error()));
    co_return std::expected<void, Error>();
}

ExtensionOidsPtr PgListener::types() const {
    std::shared_lock lock(core_->types_mutex);
    return core_->types;
}

asio::awaitable<std::expected<ExtensionOidsPtr, Error>> PgListener::heal_types() const {
    auto core = core_;
    Work<ExtensionOids> discover = [](Connection& c) { return discover_types(c); };
    auto found = co_await submit<ExtensionOids>(core->shared, std::move(discover));
    if (!found) co_return std::unexpected(std::move(found.error()));
    auto fresh = std::make_shared<const ExtensionOids>(std::move(*found));
    {
        std::unique_lock lock(core->types_mutex);
        core->types = fresh;
    }
    co_return ExtensionOidsPtr(std::move(fresh));
}

asio::awaitable<std::expected<Rows, Error>> PgListener::query_typed_named(std::string sql,
                                                                          std::vector<value::DecodedValue> params,
                                                                          SendGatePtr gate) const {
    auto core = core_;
    const auto types = this->types();
    Request request{.sql = std::move(sql), .params = std::move(params), .form = RowForm::Named,
                    .prepare = Prepare::Fresh, .gate = std::move(gate)};
    using Results = std::vector<ResultPtr>;
    // The work may outlive this call (see submit): it keeps its own request.
    Work<Results> work = [request](Connection& c) { return submit_fresh(c, request); };
    auto results = co_await submit<Results>(core->shared, std::move(work));
    if (!results) co_return std::unexpected(std::move(results.error()));
    auto reply = shape_reply(request, *results, *types);
    // The statement ran: a type the registry does not know is healed by
    // decoding the same rows again, never by running it twice.
    if (!reply && reply.error().heals()) {
        auto healed = co_await heal_types();
        if (!healed) co_return std::unexpected(std::move(healed.error()));
        reply = shape_reply(request, *results, **healed);
        if (!reply) co_return std::unexpected(reply.error().after_fresh_registry());
    }
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return std::move(reply->rows);
}

asio::awaitable<std::expected<std::uint64_t, Error>> PgListener::execute_typed_on_raw(
    std::string sql, std::vector<value::DecodedValue> params, SendGatePtr gate) const {
    auto core = core_;
    Request request{.sql = std::move(sql), .params = std::move(params), .form = RowForm::Count,
                    .prepare = Prepare::Fresh, .gate = std::move(gate)};
    static const ExtensionOids nothing_decoded;
    Work<std::vector<ResultPtr>> work = [request](Connection& c) { return submit_fresh(c, request); };
    auto results = co_await submit<std::vector<ResultPtr>>(core->shared, std::move(work));
    if (!results) co_return std::unexpected(std::move(results.error()));
    auto done = shape_reply(request, *results, nothing_decoded);
    if (!done) co_return std::unexpected(std::move(done.error()));
    co_return done->count;
}

std::int32_t PgListener::backend_pid() const noexcept { return core_->shared->backend_pid; }

bool PgListener::ended() const {
    std::lock_guard lock(core_->shared->mutex);
    return core_->shared->ended;
}

asio::awaitable<void> PgListener::wait_ended() const {
    auto shared = core_->shared;
    const auto enqueue = [&shared](const std::shared_ptr<runtime::Waiter>& w) {
        std::lock_guard lock(shared->mutex);
        if (shared->ended) {
            w->settled = true;
            return true;
        }
        shared->end_waiters.push_back(w);
        return false;
    };
    const auto cancel = [shared](const std::shared_ptr<runtime::Waiter>& w) {
        runtime::withdraw(shared->mutex, shared->end_waiters, w);
    };
    // Named: g++ 12 destroys some temporaries of a co_await expression
    // twice, which would release `shared` once too often.
    co_await runtime::wait_in_queue<runtime::Waiter>(enqueue, cancel);
}

}  // namespace zorva::pgcon
