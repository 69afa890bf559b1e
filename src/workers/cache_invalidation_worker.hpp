#pragma once
// The cache invalidation worker: a LISTEN connection on the channel the
// database's cache triggers notify, whose handler evicts every cache entry
// tagged with the payload (a table's "schema.table", taken verbatim), one
// notification at a time inside the listener's task.
//
// Notifications sent while nobody listens are lost for good, so the worker
// never lets its connection die unnoticed. It awaits the end of the
// listener's task, and every `probe_interval` it sends a round trip that the
// server must answer within `probe_bound`, counted from the moment the probe
// goes out (a probe waits behind a running eviction and is sent after it, so
// eviction time never counts); that catches links that stop answering without
// closing. On a loss the worker writes one line to standard error, clears the
// store, and reconnects with a doubling back-off that stays short (`backoff_cap`),
// so that it listens again soon after the server is back (each attempt bounded
// by `connect_bound`). Once listening again it clears the store a second time,
// since writes made while it was away were never heard of, and evicts again
// only after that clear succeeded; a failed clear is reported and retried at
// the next back-off step. The first start clears the store too, once its
// LISTEN is in effect, for the same reason: entries put while nobody listened
// may be stale; its connection shows the plain LISTEN only after that clear.
// A start that cannot clear fails.
//
// Every clear, every report of a lost connection and every reconnection goes
// through the worker's `Clearance`, which its owner uses to make sure that a
// worker it has stopped stays silent and idle, even while its task is still on
// its way out: it neither clears the store nor reports nor connects again.
#include <asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "workers/worker_error.hpp"

namespace zorva::cache {
class Cache;
}

namespace zorva::workers {

inline constexpr std::string_view kCacheInvalidationChannel = "zorva_cache_invalidate";

using CachePtr = std::shared_ptr<const cache::Cache>;

struct WorkerTiming {
    std::chrono::milliseconds probe_interval{5000};
    std::chrono::milliseconds probe_bound{5000};
    std::chrono::milliseconds connect_bound{10000};
    std::chrono::milliseconds backoff_first{100};
    std::chrono::milliseconds backoff_cap{1000};
};

// Runs `act` (a clear, a report, or nothing before a reconnection) only while
// the worker's owner still wants the worker to run, and says whether it did; a
// stop must not slip in between its check and the act. Empty: everything runs.
using Clearance = std::function<bool(const std::function<void()>& act)>;

class CacheInvalidationWorker {
public:
    // Connects (bounded only by a connect_timeout the DSN carries), discovers
    // the types, LISTENs and clears the store; a failure is the Database kind
    // (the Cache kind for the clear), and leaves nothing holding the store.
    static asio::awaitable<std::expected<CacheInvalidationWorker, WorkerError>> connect_with_cache(
        std::string dsn, CachePtr cache, WorkerTiming timing = {}, Clearance clearance = {});

    CacheInvalidationWorker(CacheInvalidationWorker&&) noexcept;
    CacheInvalidationWorker& operator=(CacheInvalidationWorker&&) noexcept;
    // Closes the connection; handlers of connections that have not ended yet
    // stop touching the store at once.
    ~CacheInvalidationWorker();

    // Watches, evicts and reconnects until the calling task is cancelled;
    // it never returns otherwise. One run at a time.
    asio::awaitable<void> run();

private:
    struct State;
    explicit CacheInvalidationWorker(std::unique_ptr<State> state) noexcept;
    std::unique_ptr<State> s_;
};

// The standard error line of a failed eviction, with its line break.
std::string eviction_failure_line(std::string_view tag, std::string_view error);

}  // namespace zorva::workers
