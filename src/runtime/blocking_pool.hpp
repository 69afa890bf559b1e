#pragma once
// A pool of threads for work that blocks (file I/O, LMDB writes, C libraries
// without an asynchronous interface), so it never stalls the scheduler's
// threads. It starts with no thread, adds one whenever a job finds no idle
// thread (up to its limit; beyond it jobs queue), and idle threads exit after
// the keep-alive time.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorva::runtime {

class BlockingPool {
public:
    using Job = std::move_only_function<void()>;

    BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive, std::string thread_name);
    // Lets running jobs finish, drops queued ones and joins every thread.
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    // Queues a job. After stop() the job is kept but never run (destroying it
    // here could destroy the caller's own suspended frame).
    void submit(Job job);
    // Stops taking jobs from the queue; threads exit once their job returns.
    // Does not wait for them.
    void stop() noexcept;

    std::size_t thread_count() const;
    std::size_t max_threads() const noexcept { return max_threads_; }

private:
    void worker_loop();
    void reap_locked();

    const std::size_t max_threads_;
    const std::chrono::milliseconds keep_alive_;
    const std::string thread_name_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> exited_;  // threads that left on keep-alive, to join
    std::size_t waiting_ = 0;  // threads blocked waiting for a job
    bool stopping_ = false;
};

}  // namespace zorva::runtime
