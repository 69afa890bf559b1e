/*
 * Serves numbered places in ascending order, with one briefly held std::mutex guarding the
 * counters, the parked waiters and the abandoned numbers. A free lock goes only to the place whose
 * turn it is, so later ones park even while nobody holds it. Release, cancellation and a dropped
 * ticket can each hand the lock to the next waiter, chosen under that mutex and completed after
 * letting it go.
 */
#include "runtime/async_mutex.hpp"

#include "runtime/waiter.hpp"

namespace zorva::runtime {

AsyncMutex::Ticket AsyncMutex::ticket() {
    std::lock_guard lock(state_);
    return Ticket(this, issued_++);
}

// With the turn at 3 and places 3, 4 and 6 given up, the turn moves to 5; 6 stays in the set until
// the turn reaches it.
void AsyncMutex::skip_given_up() {
    while (given_up_.erase(turn_) != 0) ++turn_;
}

std::shared_ptr<Waiter> AsyncMutex::pass_on() {
    skip_given_up();
    const auto next = parked_.find(turn_);
    // The place whose turn it is may be a ticket not yet waited on: the lock then stays free for
    // it, and later places sleep on.
    if (next == parked_.end()) return nullptr;
    std::shared_ptr<Waiter> waiter = std::move(next->second);
    parked_.erase(next);
    ++turn_;
    locked_ = true;
    waiter->settled = true;  // ownership passes on without ever being free
    return waiter;
}

bool AsyncMutex::acquire_or_enqueue(std::uint64_t number, const std::shared_ptr<Waiter>& waiter) {
    std::lock_guard lock(state_);
    skip_given_up();
    if (!locked_ && turn_ == number) {
        ++turn_;
        locked_ = true;
        waiter->settled = true;
        return true;
    }
    parked_.emplace(number, waiter);
    return false;
}

void AsyncMutex::withdraw(std::uint64_t number, const std::shared_ptr<Waiter>& waiter) {
    std::shared_ptr<Waiter> next;
    {
        std::lock_guard lock(state_);
        if (waiter->settled) return;  // a grant came first
        waiter->settled = true;
        parked_.erase(number);
        given_up_.insert(number);
        if (!locked_) next = pass_on();
    }
    waiter->complete(asio::error::operation_aborted);
    if (next) next->complete({});
}

void AsyncMutex::give_up(std::uint64_t number) noexcept {
    std::shared_ptr<Waiter> next;
    {
        std::lock_guard lock(state_);
        given_up_.insert(number);
        // With the lock free, no unlock is due that would wake anyone: if place 0 is dropped while
        // 1 is parked, 1 becomes the holder here.
        if (!locked_) next = pass_on();
    }
    if (next) next->complete({});
}

void AsyncMutex::unlock() noexcept {
    std::shared_ptr<Waiter> next;
    {
        std::lock_guard lock(state_);
        locked_ = false;
        next = pass_on();
    }
    if (next) next->complete({});
}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
    std::lock_guard lock(state_);
    skip_given_up();
    // The counters are equal only once each place handed out has been served or passed over.
    if (locked_ || turn_ != issued_) return std::nullopt;
    ++issued_;
    ++turn_;
    locked_ = true;
    return Guard(this);
}

bool AsyncMutex::is_locked() const {
    std::lock_guard lock(state_);
    return locked_;
}

std::size_t AsyncMutex::waiters() const {
    std::lock_guard lock(state_);
    return parked_.size();
}

// The coroutine body starts when awaited, so the place is taken then, not at the call.
asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() { co_return co_await lock(ticket()); }

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock(Ticket place) {
    const std::uint64_t number = place.number_;
    co_await wait_in_queue<Waiter>(
        [this, number, &place](const std::shared_ptr<Waiter>& w) {
            // Queued, the place is the queue's to give up (a cancelled wait does);
            // until then, the ticket's (a wait refused before it began).
            place.mutex_ = nullptr;
            return acquire_or_enqueue(number, w);
        },
        [this, number](const std::shared_ptr<Waiter>& w) { withdraw(number, w); });
    co_return Guard(this);
}

}  // namespace zorva::runtime
