#include "workers/cache_invalidation_worker.hpp"

#include <asio/cancellation_state.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "cache/cache.hpp"
#include "common/text/quote.hpp"
#include "common/text/white_space.hpp"
#include "pgcon/listener.hpp"
#include "runtime/timeout.hpp"
#include "runtime/timeout_error.hpp"
#include "runtime/timer.hpp"
#include "workers/metrics.hpp"

namespace zorva::workers {
namespace {

using Clock = std::chrono::steady_clock;
using pgcon::PgListener;

// A database error's text may run over several lines (libpq adds hints on
// lines of their own); each report stays on one line.
std::string one_line(std::string_view text) {
    std::string out;
    for (const char c : text::trim_white_space(text)) {
        if (c == '\n' || c == '\r' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// One write per line, so that lines of several threads never interleave.
void write_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The LISTEN of a start, before its clear: not what a wait for "LISTEN ..." matches.
constexpr std::string_view kListenBeforeClear = "/* the cache is cleared next */ LISTEN \"zorva_cache_invalidate\"";
constexpr std::string_view kListenProbe = "LISTEN \"zorva_cache_invalidate\"";

// Why a connection was left when its task ended.
constexpr std::string_view kConnectionEnded = "the connection ended";

std::string loss_line(std::string_view reason) {
    return fmt::format("CacheInvalidationWorker: lost the connection ({}); clearing the cache and reconnecting\n",
                       reason);
}

// What the notification handler of one connection shares with the worker.
// When the worker leaves a connection it takes the store away from that
// connection's handler, since the listener's task may outlive the worker by a
// while (a task stuck on a dead link ends only when the system gives up on
// the socket) and must neither evict any more nor keep the store open.
struct Gate {
    Gate(CachePtr c, bool armed) : cache(std::move(c)), armed(armed) {}

    std::mutex mutex;
    CachePtr cache;  // null once the worker has left this connection
    // Whether notifications evict. After a reconnection they do only once the
    // store has been cleared: until then the clear covers them.
    bool armed;
    // Whether the handler is running, and when it last returned: a probe
    // queued behind it goes out only then.
    std::atomic<bool> handling{false};
    std::atomic<Clock::rep> handled_at{Clock::time_point::min().time_since_epoch().count()};
};

void detach(Gate& gate) {
    CachePtr released;  // let go outside the lock: closing the store flushes it
    {
        std::lock_guard lock(gate.mutex);
        released = std::move(gate.cache);
    }
}

// Detaches a new connection's gate unless the worker keeps the connection, so
// that a failed or cancelled attempt leaves nothing holding the store.
class GateClaim {
public:
    explicit GateClaim(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    ~GateClaim() {
        if (gate_) detach(*gate_);
    }
    GateClaim(const GateClaim&) = delete;
    GateClaim& operator=(const GateClaim&) = delete;

    const std::shared_ptr<Gate>& gate() const noexcept { return gate_; }
    std::shared_ptr<Gate> keep() noexcept { return std::move(gate_); }

private:
    std::shared_ptr<Gate> gate_;
};

void evict(const cache::Cache& cache, const std::string& tag) {
    const auto done = cache.invalidate(std::span(&tag, 1));
    cache_invalidations_total().with({done ? outcome_success : outcome_error}).inc();
    if (!done) write_line(eviction_failure_line(tag, done.error().display()));
}

PgListener::Handler handler_for(std::shared_ptr<Gate> gate) {
    return [gate = std::move(gate)](const pgcon::Notification& n) {
        gate->handling.store(true);
        {
            std::lock_guard lock(gate->mutex);
            if (gate->cache && gate->armed) evict(*gate->cache, n.payload);
        }
        gate->handled_at.store(Clock::now().time_since_epoch().count());
        gate->handling.store(false);
    };
}

// Runs `act` unless the worker's owner has stopped the worker; false when it has.
bool go_ahead(const Clearance& clearance, const std::function<void()>& act) {
    if (!clearance) {
        act();
        return true;
    }
    return clearance(act);
}

// False when the clear failed (it is reported).
bool clear_now(const cache::Cache& cache) {
    const auto done = cache.clear();
    if (!done) write_line(fmt::format("CacheInvalidationWorker: clearing the cache failed: {}\n", done.error().display()));
    return done.has_value();
}

// False when the clear failed; a clear the owner no longer wants counts as done.
bool clear_store(const cache::Cache& cache, const Clearance& clearance) {
    bool cleared = true;
    (void)go_ahead(clearance, [&] { cleared = clear_now(cache); });
    return cleared;
}

// A clear of the worker's start, unless its owner no longer wants it: the error when it failed.
std::optional<WorkerError> clear_at_start(const cache::Cache& cache, const Clearance& clearance) {
    std::optional<WorkerError> failed;
    (void)go_ahead(clearance, [&] {
        if (auto done = cache.clear(); !done) failed = WorkerError::cache_from(done.error());
    });
    return failed;
}

// Whether the task running the worker is being cancelled.
asio::awaitable<bool> cancelled() {
    const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
    co_return state.cancelled() != asio::cancellation_type::none;
}

class Backoff {
public:
    explicit Backoff(const WorkerTiming& t) : next_(t.backoff_first), cap_(t.backoff_cap) {}
    std::chrono::milliseconds next() {
        const auto now = next_;
        next_ = std::min(next_ * 2, cap_);
        return now;
    }

private:
    std::chrono::milliseconds next_;
    std::chrono::milliseconds cap_;
};

asio::awaitable<void> wait_forever() {
    asio::steady_timer timer(co_await asio::this_coro::executor, Clock::time_point::max());
    co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<std::expected<PgListener, pgcon::Error>> connect_listening(std::string dsn,
                                                                          std::shared_ptr<Gate> gate) {
    auto listener = co_await PgListener::connect(std::move(dsn), handler_for(std::move(gate)));
    if (!listener) co_return std::unexpected(std::move(listener.error()));
    // On failure the listener is dropped on return, which closes its connection.
    auto listening = co_await listener->listen(std::string(kCacheInvalidationChannel));
    if (!listening) co_return std::unexpected(std::move(listening.error()));
    co_return std::move(*listener);
}

// Returns once the probe sent at `sent` has gone unanswered for `bound`. The
// listener sends a probe only between handler calls, so the clock starts when
// the last handler call before it returned, and does not run while one runs.
asio::awaitable<void> probe_overdue(const Gate& gate, Clock::time_point sent, Clock::duration bound) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        const auto now = Clock::now();
        Clock::time_point deadline = now + bound;
        if (!gate.handling.load()) {
            const Clock::time_point handled{Clock::duration(gate.handled_at.load())};
            deadline = std::max(sent, handled) + bound;
        }
        if (deadline <= now) co_return;
        timer.expires_at(deadline);
        co_await timer.async_wait(asio::use_awaitable);
    }
}

// Probes the link until it fails to answer; returns why it counts as lost.
asio::awaitable<std::string> probe_until_lost(const PgListener& listener, const Gate& gate, WorkerTiming timing) {
    using namespace asio::experimental::awaitable_operators;
    for (;;) {
        co_await runtime::sleep_for(timing.probe_interval);
        const auto sent = Clock::now();
        // The probe repeats the LISTEN, which changes nothing at the server, so the connection
        // keeps showing it in pg_stat_activity for a readiness check made at any time.
        auto probe = listener.execute_typed_on_raw(std::string(kListenProbe), {});
        auto overdue = probe_overdue(gate, sent, timing.probe_bound);
        auto answer = co_await (std::move(probe) || std::move(overdue));
        if (answer.index() == 1) {
            co_return fmt::format("the server did not answer a probe within {} ms", timing.probe_bound.count());
        }
        // An error from the server is an answer; one from the client means
        // the connection is gone.
        const auto& result = std::get<0>(answer);
        if (result || result.error().sqlstate()) continue;
        // A probe that was on its way when the connection ended fails with
        // it, a moment before the listener's task ends: that is the end of
        // the connection, and is reported as such, whichever is heard first.
        auto ending = listener.wait_ended();
        auto bounded = runtime::sleep_for(timing.probe_bound);
        auto settled = co_await (std::move(ending) || std::move(bounded));
        if (settled.index() == 0) co_return std::string(kConnectionEnded);
        co_return one_line(result.error().display());
    }
}

// On a new connection after a loss, clears the store and lets the handler
// evict from then on; a failed clear is retried at each back-off step. The
// gate stays locked during the clear, so a notification that arrives
// meanwhile is evicted after it rather than dropped. Then, as on the first
// connection, it only waits.
asio::awaitable<void> settle(Gate& gate, WorkerTiming timing, bool clear_first, const Clearance& clearance) {
    Backoff backoff(timing);
    while (clear_first) {
        {
            std::lock_guard lock(gate.mutex);
            if (!gate.cache || clear_store(*gate.cache, clearance)) {
                gate.armed = true;
                break;
            }
        }
        co_await runtime::sleep_for(backoff.next());
    }
    co_await wait_forever();
}

}  // namespace

std::string eviction_failure_line(std::string_view tag, std::string_view error) {
    return fmt::format("CacheInvalidationWorker: eviction failed for tag {}: {}\n", text::quoted(tag), error);
}

struct CacheInvalidationWorker::State {
    State(std::string d, CachePtr c, WorkerTiming t, Clearance cl, PgListener l, std::shared_ptr<Gate> g)
        : dsn(std::move(d)),
          cache(std::move(c)),
          timing(t),
          clearance(std::move(cl)),
          listener(std::move(l)),
          gate(std::move(g)) {}
    ~State() {
        if (gate) detach(*gate);
    }

    void leave_connection() {
        if (gate) detach(*gate);
        gate.reset();
        listener.reset();
    }

    // One attempt to connect and LISTEN again, bounded in time; the new
    // connection's handler waits for the clear before it evicts.
    asio::awaitable<std::optional<std::string>> reconnect() {
        GateClaim fresh(std::make_shared<Gate>(cache, false));
        try {
            auto attempt = connect_listening(dsn, fresh.gate());
            auto connected = co_await runtime::with_timeout(std::move(attempt), timing.connect_bound);
            if (!connected) co_return connected.error().display();
            listener.emplace(std::move(*connected));
            gate = fresh.keep();
            co_return std::nullopt;
        } catch (const runtime::TimeoutError&) {
        }
        co_return fmt::format("no connection within {} ms", timing.connect_bound.count());
    }

    std::string dsn;
    CachePtr cache;
    WorkerTiming timing;
    Clearance clearance;
    std::optional<PgListener> listener;
    std::shared_ptr<Gate> gate;
};

CacheInvalidationWorker::CacheInvalidationWorker(std::unique_ptr<State> state) noexcept : s_(std::move(state)) {}
CacheInvalidationWorker::CacheInvalidationWorker(CacheInvalidationWorker&&) noexcept = default;
CacheInvalidationWorker& CacheInvalidationWorker::operator=(CacheInvalidationWorker&&) noexcept = default;
CacheInvalidationWorker::~CacheInvalidationWorker() = default;

asio::awaitable<std::expected<CacheInvalidationWorker, WorkerError>> CacheInvalidationWorker::connect_with_cache(
    std::string dsn, CachePtr cache, WorkerTiming timing, Clearance clearance) {
    GateClaim gate(std::make_shared<Gate>(cache, true));
    auto listener = co_await PgListener::connect(dsn, handler_for(gate.gate()));
    if (!listener) co_return std::unexpected(WorkerError::database(std::move(listener.error())));
    // Entries put while nobody listened may hold rows of writes nobody heard of, so the store is
    // cleared once the LISTEN is in effect. Whoever waits for this connection to show its LISTEN
    // (the README's readiness check) must find the clear over, so that what it puts then is kept
    // and nothing from before is served: the first LISTEN goes under a text that check does not
    // match, and the plain one, which changes nothing at the server, follows the clear. The gate
    // stays locked during the clear, so a notification that arrives meanwhile is evicted after it.
    auto first = co_await listener->execute_typed_on_raw(std::string(kListenBeforeClear), {});
    if (!first) co_return std::unexpected(WorkerError::database(std::move(first.error())));
    {
        std::lock_guard lock(gate.gate()->mutex);
        if (auto failed = clear_at_start(*cache, clearance)) co_return std::unexpected(std::move(*failed));
    }
    auto listening = co_await listener->listen(std::string(kCacheInvalidationChannel));
    if (!listening) co_return std::unexpected(WorkerError::database(std::move(listening.error())));
    co_return CacheInvalidationWorker(std::make_unique<State>(std::move(dsn), std::move(cache), timing,
                                                              std::move(clearance), std::move(*listener), gate.keep()));
}

asio::awaitable<void> CacheInvalidationWorker::run() {
    using namespace asio::experimental::awaitable_operators;
    State& s = *s_;
    bool must_clear = false;
    for (;;) {
        const PgListener& listener = *s.listener;
        // Named, not temporaries: g++ 12 destroys some temporaries of a
        // co_await expression twice.
        auto ending = listener.wait_ended();
        auto probing = probe_until_lost(listener, *s.gate, s.timing);
        auto settling = settle(*s.gate, s.timing, must_clear, s.clearance);
        auto watching = std::move(ending) || std::move(probing);
        auto ended = co_await (std::move(watching) || std::move(settling));
        const std::string reason = ended.index() == 1 ? std::get<1>(ended) : std::string(kConnectionEnded);
        s.leave_connection();
        // A worker that is being stopped may see its connection end on the way out (a
        // database dropped right after, a link closed): it reports nothing, clears nothing
        // and does not connect again, but waits for its end.
        bool cleared = false;
        const auto lost = [&] {
            write_line(loss_line(reason));
            cleared = clear_now(*s.cache);
        };
        const bool stopping = co_await cancelled();
        if (stopping || !go_ahead(s.clearance, lost)) co_await wait_forever();

        Backoff backoff(s.timing);
        std::string last_failure;
        for (;;) {
            if (!go_ahead(s.clearance, [] {})) co_await wait_forever();
            auto failure = co_await s.reconnect();
            if (!failure) break;
            // The same failure again and again is reported once.
            if (*failure != last_failure) {
                const auto report = [&] {
                    write_line(fmt::format("CacheInvalidationWorker: reconnecting failed: {}\n", one_line(*failure)));
                };
                if (!go_ahead(s.clearance, report)) co_await wait_forever();
                last_failure = std::move(*failure);
            }
            co_await runtime::sleep_for(backoff.next());
            if (!cleared) cleared = clear_store(*s.cache, s.clearance);
        }
        must_clear = true;
    }
}

}  // namespace zorva::workers
