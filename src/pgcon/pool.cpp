#include "pgcon/pool.hpp"

#include <libpq-fe.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <deque>
#include <list>
#include <mutex>
#include <shared_mutex>

#include "pgcon/discovery.hpp"
#include "pgcon/session_state.hpp"
#include "runtime/timeout.hpp"
#include "runtime/waiter.hpp"

namespace zorva::pgcon {

// A checkout waiting for a connection or for room to open one.
struct CheckoutWaiter : runtime::Waiter {
    PooledClient lease;  // the grant: a connection, or an empty slot to open one in
};

class PoolCore : public std::enable_shared_from_this<PoolCore> {
public:
    PoolCore(SessionConfig cfg, std::size_t max, asio::any_io_executor ex)
        : config(std::move(cfg)), max_size(max), executor(std::move(ex)) {}

    const std::string label = "default";
    const SessionConfig config;
    const std::size_t max_size;
    const asio::any_io_executor executor;  // where connections are cleaned up
    const std::shared_ptr<std::atomic<std::uint64_t>> epoch = std::make_shared<std::atomic<std::uint64_t>>(0);

    mutable std::shared_mutex types_mutex;
    ExtensionOidsPtr types;

    mutable std::mutex mutex;
    std::size_t open = 0;  // connections existing or being opened, and reserved slots
    std::deque<std::unique_ptr<Connection>> idle;
    std::list<std::shared_ptr<CheckoutWaiter>> waiters;
    std::vector<std::weak_ptr<PgPool::Lender>> lenders;

    // Asks every lender for its idle connections (outside the lock).
    void ask_lenders() {
        std::vector<std::shared_ptr<PgPool::Lender>> asked;
        {
            std::lock_guard lock(mutex);
            std::erase_if(lenders, [](const auto& weak) { return weak.expired(); });
            for (const auto& weak : lenders) {
                if (auto lender = weak.lock()) asked.push_back(std::move(lender));
            }
        }
        for (const auto& lender : asked) lender->release_idle();
    }

    PooledClient slot_for_first() {
        std::lock_guard lock(mutex);
        ++open;
        return PooledClient(shared_from_this(), nullptr);
    }

    asio::awaitable<std::expected<PooledClient, Error>> checkout(bool sets_globals);
    asio::awaitable<std::expected<std::unique_ptr<Connection>, Error>> open_connection();
    void give_back(std::unique_ptr<Connection> conn) noexcept;

    enum class Reuse { Clean, Cleanup, Discard };

    static Reuse classify(Connection& c) {
        // Sound, but for a caller's stop whose cancel request may still be
        // out: cleaned up once it can stop nothing more.
        if (c.awaits_stop()) return Reuse::Cleanup;
        if (!c.usable()) return Reuse::Discard;
        switch (c.transaction_status()) {
            case PQTRANS_IDLE: break;
            case PQTRANS_INTRANS:
            case PQTRANS_INERROR: return Reuse::Cleanup;
            default: return Reuse::Discard;  // mid-command or unknown
        }
        return c.may_hold_session_lock_ || c.session_changes_ != 0 ? Reuse::Cleanup : Reuse::Clean;
    }

    // Clean, and with no session globals to reset.
    static bool lendable(Connection& c) { return !c.session_globals_set_ && classify(c) == Reuse::Clean; }

    // Ends what a user left open on the connection, then lets it go back.
    static asio::awaitable<void> clean_up(PooledClient lease);

private:
    std::optional<PooledClient> try_take_locked(runtime::Worker worker);
    asio::awaitable<PooledClient> acquire();
};

asio::awaitable<void> PoolCore::clean_up(PooledClient lease) {
    const bool settled = co_await lease->settle_stop();
    if (!settled) co_return;  // broken: closed as it goes back
    std::string sql;
    const int status = lease->transaction_status();
    if (status == PQTRANS_INTRANS || status == PQTRANS_INERROR) {
        sql += "ROLLBACK;";
    } else if (status != PQTRANS_IDLE) {
        lease->mark_broken();
        co_return;
    }
    // Only once the connection is back: whoever holds a lock on purpose
    // (the migration lock) keeps the connection checked out meanwhile. Each
    // part is sent only for what a statement may have left.
    const SessionChanges changes = lease->session_changes_;
    const auto add = [&sql](std::string_view part) {
        if (!sql.empty() && !sql.ends_with(';')) sql += ';';
        sql += part;
    };
    if ((changes & kSessionSettings) != 0) {
        add(kResetSessionSql);
    } else if (lease->may_hold_session_lock_) {
        add("SELECT pg_advisory_unlock_all()");
    }
    if ((changes & kTemporaryObjects) != 0) add(kResetTemporarySql);
    if ((changes & kNamedStatements) != 0) add(kResetNamedStatementsSql);
    if (sql.empty()) co_return;  // only the stop was left to settle
    auto done = co_await lease->simple_query(sql);
    if (done && lease->transaction_status() == PQTRANS_IDLE) {
        lease->may_hold_session_lock_ = false;
        lease->session_changes_ = 0;
        // RESET ALL reset them too
        if ((changes & kSessionSettings) != 0) lease->session_globals_set_ = false;
    } else {
        lease->mark_broken();
    }
}

namespace {

// A pooled statement that leaves a transaction block open (a BEGIN without
// its COMMIT) has its block rolled back when the connection goes back: its
// writes were never kept, which a reply would have reported as done.
Error left_a_block_open() {
    return Error(ClientError::refusal(
        "25001", "the statement left a transaction block open (a BEGIN without its COMMIT), which the pool rolled back: "
                 "nothing run inside that block was kept; use the pool's transaction() for a transaction"));
}

Error as_pool_error(Error e) {
    if (const auto* client = e.client_error()) return PoolError::backend(*client);
    return e;
}

}  // namespace

PooledClient& PooledClient::operator=(PooledClient&& other) noexcept {
    if (this != &other) {
        give_back();
        pool_ = std::move(other.pool_);
        conn_ = std::move(other.conn_);
    }
    return *this;
}

PooledClient::~PooledClient() { give_back(); }

void PooledClient::give_back() noexcept {
    if (auto pool = std::move(pool_)) pool->give_back(std::move(conn_));
    conn_.reset();
}

void PoolCore::give_back(std::unique_ptr<Connection> conn) noexcept {
    if (conn) {
        switch (classify(*conn)) {
            case Reuse::Clean: break;
            case Reuse::Discard: conn.reset(); break;
            case Reuse::Cleanup:
                try {
                    asio::co_spawn(executor, clean_up(PooledClient(shared_from_this(), std::move(conn))), asio::detached);
                    return;
                } catch (...) {
                    conn.reset();  // the connection went with the failed spawn, or is closed here
                }
                break;
        }
    }
    std::shared_ptr<CheckoutWaiter> next;
    {
        std::lock_guard lock(mutex);
        if (!waiters.empty()) {
            next = std::move(waiters.front());
            waiters.pop_front();
            next->settled = true;
            next->lease = PooledClient(shared_from_this(), std::move(conn));
        } else if (conn) {
            idle.push_back(std::move(conn));
        } else {
            --open;
        }
    }
    if (next) next->complete({});
}

std::optional<PooledClient> PoolCore::try_take_locked(runtime::Worker worker) {
    if (!idle.empty()) {
        // The most recently used is the likeliest alive; one already on the
        // caller's worker saves moving its socket to that worker's reactor.
        const auto near = std::find_if(idle.rbegin(), idle.rend(), [&](const auto& c) { return c->worker() == worker; });
        const auto pick = std::prev(near != idle.rend() ? near.base() : idle.end());
        auto conn = std::move(*pick);
        idle.erase(pick);
        return PooledClient(shared_from_this(), std::move(conn));
    }
    if (open < max_size) {
        ++open;
        return PooledClient(shared_from_this(), nullptr);
    }
    return std::nullopt;
}

asio::awaitable<PooledClient> PoolCore::acquire() {
    const runtime::Worker worker = runtime::worker_of(co_await asio::this_coro::executor);
    {
        std::lock_guard lock(mutex);
        if (auto lease = try_take_locked(worker)) co_return std::move(*lease);
    }
    const auto enqueue = [this, worker](const std::shared_ptr<CheckoutWaiter>& waiter) {
        std::lock_guard lock(mutex);
        // Something may have come back since the first look.
        if (auto lease = try_take_locked(worker)) {
            waiter->settled = true;
            waiter->lease = std::move(*lease);
            return true;
        }
        waiters.push_back(waiter);
        return false;
    };
    const auto cancel = [this](const std::shared_ptr<CheckoutWaiter>& waiter) {
        runtime::withdraw(mutex, waiters, waiter);
    };
    // An idle connection lent to an event loop counts as free: the loop is
    // asked for it at once (the grant comes when it is given back).
    bool lent = false;
    {
        std::lock_guard lock(mutex);
        lent = !lenders.empty();
    }
    if (lent) ask_lenders();
    auto granted = co_await runtime::wait_in_queue<CheckoutWaiter>(enqueue, cancel);
    co_return std::move(granted->lease);
}

asio::awaitable<std::expected<std::unique_ptr<Connection>, Error>> PoolCore::open_connection() {
    std::expected<std::unique_ptr<Connection>, Error> opened = std::unexpected(Error(PoolError::timeout_create()));
    try {
        opened = co_await runtime::with_timeout(Connection::open(config), kCreateTimeout);
    } catch (const runtime::TimeoutError&) {
        co_return std::unexpected(Error(PoolError::timeout_create()));
    }
    if (!opened) co_return std::unexpected(as_pool_error(std::move(opened.error())));
    (*opened)->cache_epoch = epoch;
    (*opened)->caches.epoch = epoch->load(std::memory_order_acquire);
    co_return opened;
}

asio::awaitable<std::expected<PooledClient, Error>> PoolCore::checkout(bool sets_globals) {
    const auto self = shared_from_this();
    PooledClient lease = co_await acquire();
    if (lease) {
        if (!lease->check_alive()) {
            lease.conn_.reset();  // closed; its slot is ours to open another in
        } else if (lease->session_globals_set_ && !sets_globals) {
            // One query's globals must not reach another query's triggers.
            auto reset = co_await lease->simple_query("RESET zorva.globals");
            if (reset) {
                lease->session_globals_set_ = false;
            } else {
                lease.conn_.reset();
            }
        }
    }
    if (!lease) {
        auto opened = co_await open_connection();
        if (!opened) co_return std::unexpected(std::move(opened.error()));
        lease.conn_ = std::move(*opened);
    }
    co_return lease;
}

// ---------------------------------------------------------------------------

asio::awaitable<std::expected<Reply, Error>> PgConnection::execute(Request request, Timing* timing) const {
    if (timing) timing->start = std::chrono::steady_clock::now();
    std::expected<Reply, Error> result = std::unexpected(Error(ClientError("connection closed")));
    if (!client) {
        if (timing) timing->stop = std::chrono::steady_clock::now();
        co_return result;
    }
    bool ready = true;
    if (request.globals) {
        if (auto set = co_await set_globals(*client, *request.globals, false); !set) {
            result = std::unexpected(std::move(set.error()));
            ready = false;
        }
    }
    if (ready) result = co_await run(*client, request, *types);
    if (timing) timing->stop = std::chrono::steady_clock::now();
    co_return result;
}

asio::awaitable<std::expected<PgPool, Error>> PgPool::connect(std::string dsn, std::size_t max_size) {
    auto config = session_config(dsn);
    if (!config) co_return std::unexpected(std::move(config.error()));
    if (max_size == 0) co_return std::unexpected(Error(BuildError("a pool needs room for at least one connection")));
    auto executor = co_await asio::this_coro::executor;
    auto core = std::make_shared<PoolCore>(std::move(*config), max_size, std::move(executor));
    PooledClient first = core->slot_for_first();
    auto opened = co_await core->open_connection();
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    first.conn_ = std::move(*opened);
    auto types = co_await discover_types(*first);
    if (!types) co_return std::unexpected(std::move(types.error()));
    core->types = std::make_shared<const ExtensionOids>(std::move(*types));
    first = PooledClient();  // back to the pool: a fresh pool holds one idle connection
    co_return PgPool(std::move(core));
}

const std::string& PgPool::label() const noexcept { return core_->label; }
std::size_t PgPool::max_size() const noexcept { return core_->max_size; }

std::size_t PgPool::open_connections() const {
    std::lock_guard lock(core_->mutex);
    return core_->open;
}

std::size_t PgPool::idle_connections() const {
    std::lock_guard lock(core_->mutex);
    return core_->idle.size();
}

ExtensionOidsPtr PgPool::types() const {
    std::shared_lock lock(core_->types_mutex);
    return core_->types;
}

asio::awaitable<std::expected<PooledClient, Error>> PgPool::checkout() const { return core_->checkout(false); }

asio::awaitable<std::expected<PgConnection, Error>> PgPool::connection() const {
    auto lease = co_await core_->checkout(false);
    if (!lease) co_return std::unexpected(std::move(lease.error()));
    co_return PgConnection(std::move(*lease), types());
}

asio::awaitable<std::expected<Reply, Error>> PgPool::run_pooled(const Request& request) const {
    // The snapshot is taken before the checkout, so a heal that another call
    // makes meanwhile is seen by the retry, not the first run.
    const auto types = this->types();
    auto lease = co_await core_->checkout(request.globals.has_value());
    if (!lease) co_return std::unexpected(std::move(lease.error()));
    if (request.globals) {
        auto set = co_await set_globals(**lease, *request.globals, false);
        if (!set) co_return std::unexpected(std::move(set.error()));
    }
    // A stale statement run again needs no second set_config: the session
    // keeps the value.
    auto results = co_await submit(*lease, request);
    if (!results) co_return std::unexpected(std::move(results.error()));
    if (const int status = (*lease)->transaction_status(); status == PQTRANS_INTRANS || status == PQTRANS_INERROR) {
        co_return std::unexpected(left_a_block_open());
    }
    co_return co_await shape_healing(**lease, request, *results, *types);
}

asio::awaitable<Connection::Outcome> PgPool::submit(PooledClient& lease, const Request& request,
                                                    bool retry_stale) const {
    Rerun rerun = Rerun::No;
    auto results = co_await pgcon::submit(*lease, request, retry_stale, &rerun);
    if (results || rerun != Rerun::Elsewhere) co_return results;
    co_return co_await submit_elsewhere(lease, request);
}

asio::awaitable<Connection::Outcome> PgPool::submit_elsewhere(PooledClient& lease, const Request& request) const {
    lease = PooledClient();  // the dead connection goes, and its slot with it
    // A caller who gave up once a command of the call was out has nothing
    // more sent: no connection is taken for it.
    if (request.gate && request.gate->stop_asked()) {
        co_return std::unexpected(Error(ClientError("the call was cancelled before its statement was sent")));
    }
    auto fresh = co_await core_->checkout(request.globals.has_value());
    if (!fresh) co_return std::unexpected(std::move(fresh.error()));
    lease = std::move(*fresh);
    if (request.globals) {
        auto set = co_await set_globals(*lease, *request.globals, false);
        if (!set) co_return std::unexpected(std::move(set.error()));
    }
    co_return co_await pgcon::submit(*lease, request);
}

asio::awaitable<std::expected<Reply, Error>> PgPool::shape_healing(Connection& client, const Request& request,
                                                                    const std::vector<ResultPtr>& results,
                                                                    const ExtensionOids& types) const {
    auto reply = shape_reply(request, results, types);
    if (reply || !request.decodes() || !reply.error().heals()) co_return reply;
    auto healed = co_await heal_types(client);
    if (!healed) co_return std::unexpected(std::move(healed.error()));
    auto again = shape_reply(request, results, **healed);
    if (!again) co_return std::unexpected(again.error().after_fresh_registry());
    co_return again;
}

asio::awaitable<std::expected<Reply, Error>> PgPool::execute(Request request, Timing* timing) const {
    if (timing) timing->start = std::chrono::steady_clock::now();
    auto result = co_await run_pooled(request);  // the connection is back in the pool once it returns
    if (timing) timing->stop = std::chrono::steady_clock::now();
    co_return result;
}

asio::awaitable<std::expected<ExtensionOidsPtr, Error>> PgPool::heal_types(Connection& client) const {
    auto found = co_await discover_types(client);
    if (!found) co_return std::unexpected(std::move(found.error()));
    auto fresh = std::make_shared<const ExtensionOids>(std::move(*found));
    bool replaced = false;
    {
        std::unique_lock lock(core_->types_mutex);
        if (core_->types != fresh && !(core_->types && *core_->types == *fresh)) {
            core_->types = fresh;
            replaced = true;
        }
    }
    if (replaced) clear_statement_caches();
    co_return ExtensionOidsPtr(fresh);
}

asio::awaitable<std::expected<void, Error>> PgPool::refresh_types() const {
    {
        auto lease = co_await core_->checkout(false);
        if (!lease) co_return std::unexpected(std::move(lease.error()));
        auto found = co_await discover_types(**lease);
        if (!found) co_return std::unexpected(std::move(found.error()));
        auto fresh = std::make_shared<const ExtensionOids>(std::move(*found));
        std::unique_lock lock(core_->types_mutex);
        core_->types = std::move(fresh);
    }
    clear_statement_caches();
    co_return std::expected<void, Error>();
}

std::optional<PooledClient> PgPool::lease_idle() const {
    std::unique_ptr<Connection> conn;
    {
        std::lock_guard lock(core_->mutex);
        if (!core_->waiters.empty()) return std::nullopt;
        auto& idle = core_->idle;
        for (auto it = idle.rbegin(); it != idle.rend(); ++it) {
            if (!PoolCore::lendable(**it)) continue;
            conn = std::move(*it);
            idle.erase(std::next(it).base());
            break;
        }
    }
    if (!conn) return std::nullopt;
    PooledClient lease(core_, std::move(conn));
    // A connection the server ended while it sat in the pool is closed here
    // and its slot freed; the loop goes the runtime's way this time.
    if (!lease->check_alive()) return std::nullopt;
    return lease;
}

bool PgPool::has_waiters() const {
    std::lock_guard lock(core_->mutex);
    return !core_->waiters.empty();
}

void PgPool::add_lender(std::weak_ptr<Lender> lender) const {
    std::lock_guard lock(core_->mutex);
    core_->lenders.push_back(std::move(lender));
}

void PgPool::clear_statement_caches() const { core_->epoch->fetch_add(1, std::memory_order_acq_rel); }

}  // namespace zorva::pgcon
