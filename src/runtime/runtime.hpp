#pragma once
// The asynchronous runtime: a multi-threaded Asio io_context (I/O and timers)
// driven by a fixed set of worker threads, plus a pool for blocking work.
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

    asio::io_context& context() noexcept { return io_; }
    asio::any_io_executor executor() noexcept { return io_.get_executor(); }
    // A new strand: handlers posted to one strand never run concurrently.
    Strand make_strand() { return asio::make_strand(io_); }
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
    void worker_main(const std::string& name);

    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running_;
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
