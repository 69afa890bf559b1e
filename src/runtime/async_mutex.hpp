#pragma once
// A mutex for tasks: waiting for it suspends the task instead of blocking a
// worker thread, so it can be held across the waits of a database round trip.
// One holder at a time; waiters are served in arrival order; a waiting task
// that is cancelled leaves the queue and its lock() fails with
// asio::error::operation_aborted.
//
// The mutex must outlive every holder and waiter (owners share it through a
// std::shared_ptr that each task copies).
#include <asio/awaitable.hpp>

#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace zorva::runtime {

struct Waiter;

class AsyncMutex {
public:
    // Ownership of the mutex; unlocks on destruction.
    class Guard {
    public:
        Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                unlock();
                mutex_ = std::exchange(other.mutex_, nullptr);
            }
            return *this;
        }
        ~Guard() { unlock(); }
        void unlock() noexcept {
            if (auto* m = std::exchange(mutex_, nullptr)) m->unlock();
        }
        bool owns_lock() const noexcept { return mutex_ != nullptr; }

    private:
        friend class AsyncMutex;
        explicit Guard(AsyncMutex* mutex) noexcept : mutex_(mutex) {}
        AsyncMutex* mutex_;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    asio::awaitable<Guard> lock();
    std::optional<Guard> try_lock();

    bool is_locked() const;
    std::size_t waiters() const;

private:
    bool acquire_or_enqueue(const std::shared_ptr<Waiter>& waiter);
    void unlock() noexcept;

    mutable std::mutex state_;
    bool locked_ = false;
    std::list<std::shared_ptr<Waiter>> queue_;
};

}  // namespace zorva::runtime
