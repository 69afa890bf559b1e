#include "runtime/blocking_pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace zorva::runtime {

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive, std::string thread_name)
    : max_threads_(std::max<std::size_t>(max_threads, 1)), keep_alive_(keep_alive), thread_name_(std::move(thread_name)) {}

BlockingPool::~BlockingPool() {
    std::vector<std::thread> threads;
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
        dropped.swap(queue_);
    }
    wake_.notify_all();
    for (auto& t : threads) {
        if (t.joinable()) t.join();
    }
    // `dropped` goes here, after every thread has left.
}

void BlockingPool::stop() noexcept {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
}

void BlockingPool::submit(Job job) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(job));
    if (stopping_) return;
    reap_locked();
    // Each waiting thread takes one job when it wakes; jobs beyond that need a
    // new thread, up to the limit. Past the limit they wait in the queue.
    if (queue_.size() > waiting_ && threads_.size() < max_threads_) {
        threads_.emplace_back([this] { worker_loop(); });
    }
    lock.unlock();
    wake_.notify_one();
}

std::size_t BlockingPool::thread_count() const {
    std::lock_guard lock(mutex_);
    return threads_.size() - exited_.size();
}

// Joins the threads that left on keep-alive. Each recorded itself while holding
// the lock and then only returns, so joining them here is short.
void BlockingPool::reap_locked() {
    for (auto id : exited_) {
        auto it = std::find_if(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == id; });
        if (it == threads_.end()) continue;
        it->join();
        threads_.erase(it);
    }
    exited_.clear();
}

void BlockingPool::worker_loop() {
    pthread_setname_np(pthread_self(), thread_name_.substr(0, 15).c_str());
    std::unique_lock lock(mutex_);
    for (;;) {
        while (queue_.empty() && !stopping_) {
            ++waiting_;
            const bool woke = wake_.wait_for(lock, keep_alive_, [this] { return stopping_ || !queue_.empty(); });
            --waiting_;
            if (!woke) {
                exited_.push_back(std::this_thread::get_id());
                return;
            }
        }
        if (stopping_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zorva: a blocking job failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "zorva: a blocking job failed\n");
        }
        job = nullptr;
        lock.lock();
    }
}

}  // namespace zorva::runtime
