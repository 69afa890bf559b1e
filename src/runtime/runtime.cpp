#include "runtime/runtime.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "runtime/memory_trim.hpp"

namespace zorva::runtime {

std::size_t default_worker_threads() noexcept {
    return std::max<unsigned>(std::thread::hardware_concurrency(), 1u);
}

namespace {
std::size_t worker_count(const Config& config) {
    return std::max<std::size_t>(config.worker_threads.value_or(default_worker_threads()), 1);
}
}  // namespace

Runtime::Runtime(const Config& config)
    : blocking_(config.max_blocking_threads.value_or(default_max_blocking_threads),
                config.blocking_keep_alive.value_or(default_blocking_keep_alive),
                config.blocking_name.value_or(default_blocking_name)) {
    const std::size_t count = worker_count(config);
    const std::string name = config.worker_name.value_or(default_worker_name);
    contexts_.reserve(count);
    keep_running_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Hint 1: only its own worker runs the context; others may still post.
        contexts_.push_back(std::make_unique<asio::io_context>(1));
        keep_running_.emplace_back(contexts_.back()->get_executor());
    }
    threads_.reserve(count);
    running_ = count;
    for (std::size_t i = 0; i < count; ++i) {
        threads_.emplace_back([this, &io = *contexts_[i], name] { worker_main(io, name); });
    }
}

Runtime::~Runtime() {
    stop(std::chrono::milliseconds::zero());
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
    blocking_.stop();
    // Members go in reverse order: the blocking pool joins its threads before
    // the contexts (which its finished jobs post to) are destroyed.
}

void Runtime::worker_main(asio::io_context& io, const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    for (;;) {
        try {
            io.run();
            break;
        } catch (const std::exception& e) {
            // A handler let an exception escape; report it and keep serving
            // every other task rather than losing a worker thread.
            std::fprintf(stderr, "zorva: uncaught exception in a runtime task: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "zorva: uncaught exception in a runtime task\n");
        }
    }
    std::lock_guard lock(exit_mutex_);
    --running_;
    exit_cv_.notify_all();
}

bool Runtime::stop(std::chrono::milliseconds grace) {
    stopped_.store(true, std::memory_order_release);
    for (auto& io : contexts_) io->stop();
    std::unique_lock lock(exit_mutex_);
    return exit_cv_.wait_for(lock, grace, [this] { return running_ == 0; });
}

void Runtime::join_stopped_workers() {
    std::lock_guard lock(exit_mutex_);  // no worker takes it again once it has left
    if (running_ != 0) return;
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
}

namespace {

struct GlobalSlot {
    std::mutex mutex;
    Config config;
    std::atomic<Runtime*> runtime{nullptr};
};

GlobalSlot& slot() {
    static auto* s = new GlobalSlot;  // never destroyed: outlives every thread
    return *s;
}

}  // namespace

bool install_config(const Config& config) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    if (s.runtime.load(std::memory_order_acquire) != nullptr) return false;
    s.config = config;
    return true;
}

Runtime& global() {
    auto& s = slot();
    if (auto* rt = s.runtime.load(std::memory_order_acquire)) return *rt;
    std::lock_guard lock(s.mutex);
    if (auto* rt = s.runtime.load(std::memory_order_relaxed)) return *rt;
    bound_allocator_caches();
    auto* rt = new Runtime(s.config);  // lives until the process ends
    s.runtime.store(rt, std::memory_order_release);
    return *rt;
}

bool global_built() noexcept { return slot().runtime.load(std::memory_order_acquire) != nullptr; }

void shutdown_global(std::chrono::milliseconds grace) noexcept {
    if (auto* rt = slot().runtime.load(std::memory_order_acquire)) {
        try {
            rt->stop(grace);
            // A worker still ending while the process tears down would run its
            // thread-exit cleanup (OpenSSL's per-thread state among it) against
            // libraries that are being finalised.
            rt->join_stopped_workers();
            rt->blocking().stop();
        } catch (...) {
            // Only the waits can throw (system_error); the stop itself happened.
        }
    }
}

}  // namespace zorva::runtime
