#pragma once
// A mutex for tasks: waiting for it suspends the task instead of blocking a
// worker thread, so it can be held across the waits of a database round trip.
// One holder at a time, in the order of the places in line: a task takes its
// place when it asks for the lock, or earlier, on any thread, through a ticket
// (so that calls made one after another are served in that order, whichever of
// their tasks runs first). A place given up (a dropped ticket, a waiting task
// that is cancelled) is passed over; a cancelled waiter's lock() fails with
// asio::error::operation_aborted.
//
// The mutex must outlive every holder, waiter and ticket (owners share it
// through a std::shared_ptr that each task copies).
#include <asio/awaitable.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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

    // A place in line, to be waited for by lock(Ticket); dropped unused, it is
    // given up.
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept
            : mutex_(std::exchange(other.mutex_, nullptr)), number_(other.number_) {}
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket() {
            if (mutex_ != nullptr) mutex_->give_up(number_);
        }

    private:
        friend class AsyncMutex;
        Ticket(AsyncMutex* mutex, std::uint64_t number) noexcept : mutex_(mutex), number_(number) {}
        AsyncMutex* mutex_;
        std::uint64_t number_;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    Ticket ticket();
    asio::awaitable<Guard> lock();
    asio::awaitable<Guard> lock(Ticket place);
    // The lock, when it is free and nobody holds a place in line.
    std::optional<Guard> try_lock();

    bool is_locked() const;
    std::size_t waiters() const;

private:
    bool acquire_or_enqueue(std::uint64_t number, const std::shared_ptr<Waiter>& waiter);
    void withdraw(std::uint64_t number, const std::shared_ptr<Waiter>& waiter);
    void give_up(std::uint64_t number) noexcept;
    void unlock() noexcept;
    // With state_ held: the turn moved past the places given up.
    void skip_given_up();
    // With state_ held and the lock free: the waiter whose turn it now is, if it
    // is waiting, made the holder; to be completed once state_ is let go.
    std::shared_ptr<Waiter> pass_on();

    mutable std::mutex state_;
    bool locked_ = false;
    std::uint64_t issued_ = 0;  // places handed out
    std::uint64_t turn_ = 0;    // the first place not yet served
    std::map<std::uint64_t, std::shared_ptr<Waiter>> parked_;
    std::set<std::uint64_t> given_up_;
};

}  // namespace zorva::runtime
