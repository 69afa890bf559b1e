#include "runtime/async_mutex.hpp"

#include "runtime/waiter.hpp"

namespace zorva::runtime {

bool AsyncMutex::acquire_or_enqueue(const std::shared_ptr<Waiter>& waiter) {
    std::lock_guard lock(state_);
    if (!locked_) {
        locked_ = true;
        waiter->settled = true;
        return true;
    }
    queue_.push_back(waiter);
    return false;
}

void AsyncMutex::unlock() noexcept {
    std::shared_ptr<Waiter> next;
    {
        std::lock_guard lock(state_);
        if (queue_.empty()) {
            locked_ = false;
            return;
        }
        next = std::move(queue_.front());
        queue_.pop_front();
        next->settled = true;  // ownership passes on without ever being free
    }
    next->complete({});
}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
    std::lock_guard lock(state_);
    if (locked_) return std::nullopt;
    locked_ = true;
    return Guard(this);
}

bool AsyncMutex::is_locked() const {
    std::lock_guard lock(state_);
    return locked_;
}

std::size_t AsyncMutex::waiters() const {
    std::lock_guard lock(state_);
    return queue_.size();
}

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
    co_await wait_in_queue<Waiter>([this](const std::shared_ptr<Waiter>& w) { return acquire_or_enqueue(w); },
                                   [this](const std::shared_ptr<Waiter>& w) { withdraw(state_, queue_, w); });
    co_return Guard(this);
}

}  // namespace zorva::runtime
