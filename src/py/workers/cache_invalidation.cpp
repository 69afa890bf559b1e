// run_cache_invalidation_worker and run_cache_invalidation_worker_shared: the
// cache invalidation worker as an awaitable that runs until it is cancelled.
// It fails only while first starting; later losses of the connection are the
// worker's own business (it reconnects).
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include "cache/cache.hpp"
#include "py/async/bridge.hpp"
#include "py/bind/bind.hpp"
#include "py/cache/slot.hpp"
#include "py/frame/exceptions.hpp"
#include "py/frame/registry.hpp"
#include "py/pgcon_errors.hpp"
#include "py/steps.hpp"
#include "workers/cache_invalidation_worker.hpp"

namespace zorva::py {
namespace {

using workers::CacheInvalidationWorker;
using workers::CachePtr;
using workers::WorkerError;
using Outcome = std::expected<void, WorkerError>;

// ---- Stopping -----------------------------------------------------------------

// The awaitable of one worker. Cancelling it cancels the worker's task only on
// the loop's next turn, and the task unwinds on a runtime thread after that: a
// connection that ends meanwhile would still have the worker report the loss,
// clear the store and connect again, after its owner saw it stopped. So each
// of those runs holding the interpreter lock, and only while the awaitable is
// pending; cancel() needs that lock too, so once it has returned none begins.
struct Awaitable {
    async::PyRef future;  // set, under the interpreter lock, as soon as it exists
};

workers::Clearance clearance_of(std::shared_ptr<Awaitable> awaitable) {
    return [awaitable = std::move(awaitable)](const std::function<void()>& act) {
        const auto lease = async::enter_python();
        if (!lease) return false;  // the interpreter is going away, and the store with it
        if (awaitable->future && !async::future_pending(awaitable->future.get())) return false;
        act();
        return true;
    };
}

// ---- Tasks (runtime threads, no interpreter lock) ---------------------------

asio::awaitable<Outcome> serve(std::string dsn, CachePtr cache, workers::Clearance clearance) {
    auto worker = co_await CacheInvalidationWorker::connect_with_cache(std::move(dsn), std::move(cache), {},
                                                                        std::move(clearance));
    if (!worker) co_return std::unexpected(std::move(worker.error()));
    co_await worker->run();
    co_return Outcome();
}

asio::awaitable<Outcome> open_and_serve(std::string dsn, std::string path, std::size_t max_size_mb,
                                        workers::Clearance clearance) {
    auto opened = cache::Cache::open(path, max_size_mb);
    if (!opened) co_return std::unexpected(WorkerError::cache_from(opened.error()));
    co_return co_await serve(std::move(dsn), std::make_shared<const cache::Cache>(std::move(*opened)),
                             std::move(clearance));
}

// ---- Completion (the loop's thread, under the interpreter lock) -------------

[[noreturn]] void raise_workers_err(WorkerError error) {
    if (error.kind() == WorkerError::Kind::Database) raise_pgcon_err(std::move(error).take_database_error());
    raise_cache_error(error.display());
}

PyObject* worker_ended(Outcome&& outcome) {
    return guard([&] {
        if (!outcome) raise_workers_err(std::move(outcome.error()));
        return Ref::borrow(Py_None);
    });
}

// ---- Bindings ----------------------------------------------------------------

// The new awaitable, also handed to the worker's clearance. The interpreter
// lock is held from spawn() to here, so the worker cannot look before.
Ref started(PyObject* future, Awaitable& awaitable) {
    Ref checked = Ref::checked(future);
    awaitable.future = async::PyRef::borrow(checked.get());
    return checked;
}

const Signature kRun{"run_cache_invalidation_worker(dsn, cache_path, max_size_mb)"};
constexpr std::string_view kRunDoc =
    "Opens the cache directory `cache_path` (a map of `max_size_mb` MiB) and evicts\n"
    "its entries whenever the database at `dsn` notifies a write to a table they\n"
    "read, for a worker process of its own. It clears the cache once its LISTEN\n"
    "is in effect, since writes made before were not heard of, and only then\n"
    "does its connection show `LISTEN \"zorva_cache_invalidate\"` in\n"
    "pg_stat_activity: put entries only once it does. The awaitable never\n"
    "resolves, so that query, which any other session can read, is the one sign\n"
    "that the worker is ready: give `dsn` an application_name of its own and wait\n"
    "for it through a connection of the application's own, or one opened for the\n"
    "wait (pgcon_connect(dsn, 1)).\n"
    "The awaitable runs until it is cancelled; it fails only when the store\n"
    "cannot be opened or cleared, or the first connection cannot be made.\n\n"
    "A lost connection (one that ends, or whose server leaves a probe, sent every\n"
    "5 seconds, unanswered for 5 seconds) is reported on standard error; the\n"
    "worker then clears the cache, tries to reconnect at least every second, and\n"
    "clears the cache again once it listens, since writes made meanwhile were not\n"
    "heard of. Once its awaitable is cancelled, it stays silent and idle: it\n"
    "neither reports nor clears the cache nor connects again.";

Ref run_worker(PyObject*, const CallArgs& call) {
    auto [dsn, path, max_size_mb] = kRun.bind(call, text, cache_path, IntConverter<std::size_t>{});
    auto awaitable = std::make_shared<Awaitable>();
    return started(async::spawn(open_and_serve(std::move(dsn), std::move(path), max_size_mb, clearance_of(awaitable)),
                                &worker_ended),
                   *awaitable);
}

const Signature kRunShared{"run_cache_invalidation_worker_shared(dsn)"};
constexpr std::string_view kRunSharedDoc =
    "Evicts entries of the cache this process opened with cache_init whenever the\n"
    "database at `dsn` notifies a write to a table they read. The worker keeps the\n"
    "store it was given, also if cache_init later replaces it. The awaitable runs\n"
    "until it is cancelled, as with run_cache_invalidation_worker.";

Ref run_worker_shared(PyObject*, const CallArgs& call) {
    auto [dsn] = kRunShared.bind(call, text);
    CachePtr cache;
    {
        CacheSlot& slot = cache_slot();
        std::shared_lock lock(slot.lock);
        cache = slot.cache;
    }
    if (!cache) raise_cache_error(kCacheNotInitialized);
    auto awaitable = std::make_shared<Awaitable>();
    return started(async::spawn(serve(std::move(dsn), std::move(cache), clearance_of(awaitable)), &worker_ended),
                   *awaitable);
}

}  // namespace

int register_workers(PyObject* module) {
    return guard_status([&] {
        static const Callable functions[] = {
            function<&run_worker>(kRun, kRunDoc),
            function<&run_worker_shared>(kRunShared, kRunSharedDoc),
        };
        for (const auto& fn : functions) add_function(module, fn);
    });
}

}  // namespace zorva::py
