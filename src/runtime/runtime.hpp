#pragma once
// The asynchronous runtime: a fixed set of worker threads, each driving an
// Asio io_context (I/O and timers) of its own, plus a pool for blocking work.
//
// A context per worker rather than one shared by all: with a shared one, the
// thread that waits in epoll is rarely the one that runs the woken task, so a
// query's reply crossed threads (a futex wake and a reactor interrupt) on every
// round trip. New tasks are spread over the workers in turn, and a connection
// waits on the reactor of the task using it (see pgcon::Connection), so a
// round trip stays on one thread. The price: a task never moves to an idle
// worker while its own is busy.
//
// The process has one runtime, built lazily by global() from the configuration
// installed beforehand and never destroyed: tasks still suspended when the
// process ends are abandoned rather than destroyed, because destroying them
// during exit would run their cleanup against a half-torn-down process.
// Tests may also build private Runtime instances, which stop and join in their
// destructor.
#include <asio/any_io_executor.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "runtime/blocking_pool.hpp"
#include "runtime/config.hpp"

namespace zorva::runtime {

class Runtime {
public:
    using Strand = asio::strand<asio::io_context::executor_type>;

    explicit Runtime(const Config& config = {});
    // Stops the scheduler, joins its threads, then the blocking pool's.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The workers' contexts are handed out in turn: each call may give another.
    asio::any_io_executor executor() noexcept { return next_context().get_executor(); }
    // A new strand: handlers posted to one strand never run concurrently.
    Strand make_strand() { return asio::make_strand(next_context()); }
    BlockingPool& blocking() noexcept { return blocking_; }

    std::size_t worker_threads() const noexcept { return threads_.size(); }
    bool stopped() const noexcept { return stopped_.load(std::memory_order_acquire); }

    // Stops the scheduler without destroying any task: handlers that are
    // running finish, nothing further runs. Waits at most `grace` for the
    // worker threads to leave and reports whether they all did. Does not join.
    bool stop(std::chrono::milliseconds grace);
    // Once every worker has left (see stop), waits for their threads to end:
    // past the loop they only run their thread-exit cleanup. Does nothing while a
    // worker is still inside a task, so it never waits on one.
    void join_stopped_workers();

private:
    void worker_main(asio::io_context& io, const std::string& name);
    asio::io_context& next_context() noexcept {
        return *contexts_[next_.fetch_add(1, std::memory_order_relaxed) % contexts_.size()];
    }

    using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;
    std::vector<std::unique_ptr<asio::io_context>> contexts_;  // one per worker
    std::vector<WorkGuard> keep_running_;
    std::atomic<std::size_t> next_{0};
    BlockingPool blocking_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopped_{false};
    std::mutex exit_mutex_;
    std::condition_variable exit_cv_;
    std::size_t running_ = 0;
};

// Installs the configuration the process-wide runtime will be built from.
// Takes effect only while that runtime has not been built yet; returns whether
// it did. Replaces any configuration installed earlier.
bool install_config(const Config& config);

// The process-wide runtime, built and started by the first call.
Runtime& global();

// Whether global() has built the runtime (no thread exists before that).
bool global_built() noexcept;

// Stops the process-wide runtime for good, if it was built (see Runtime::stop),
// and when every worker left within `grace`, waits for their threads to end.
// Later global() calls return the stopped runtime.
void shutdown_global(std::chrono::milliseconds grace) noexcept;

}  // namespace zorva::runtime
