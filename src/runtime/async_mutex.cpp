#include "runtime/async_mutex.hpp"

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>

namespace zorva::runtime {

namespace {

template <class Handler>
class WaiterImpl final : public AsyncMutex::Waiter, public std::enable_shared_from_this<WaiterImpl<Handler>> {
public:
    explicit WaiterImpl(Handler handler)
        : handler_(std::move(handler)), work_(asio::make_work_guard(asio::get_associated_executor(handler_))) {}

    // Delivers the outcome on the waiter's own executor. The cancellation slot
    // is cleared there too, since the slot belongs to that executor's context
    // (and a cancellation handler cannot clear the slot it is running from).
    void complete(std::error_code ec) override {
        auto executor = work_.get_executor();
        asio::post(executor, [self = this->shared_from_this(), ec]() mutable {
            auto slot = asio::get_associated_cancellation_slot(self->handler_);
            if (slot.is_connected()) slot.clear();
            auto handler = std::move(self->handler_);
            self->work_.reset();
            std::move(handler)(ec);
        });
    }

    Handler& handler() noexcept { return handler_; }

private:
    Handler handler_;
    asio::executor_work_guard<asio::associated_executor_t<Handler>> work_;
};

}  // namespace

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

void AsyncMutex::cancel(const std::shared_ptr<Waiter>& waiter) {
    {
        std::lock_guard lock(state_);
        if (waiter->settled) return;  // granted already: the task resumes as owner
        waiter->settled = true;
        queue_.remove(waiter);
    }
    waiter->complete(asio::error::operation_aborted);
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
    auto initiate = [this](auto handler) {
        using Handler = decltype(handler);
        auto waiter = std::make_shared<WaiterImpl<Handler>>(std::move(handler));
        auto slot = asio::get_associated_cancellation_slot(waiter->handler());
        // Install the cancellation handler before queueing, so no grant can
        // complete the waiter while the slot is being written. Emission happens
        // on the task's own executor, which is also where we run now.
        if (slot.is_connected()) {
            std::weak_ptr<Waiter> weak = waiter;
            slot.assign([this, weak](asio::cancellation_type type) {
                if (type == asio::cancellation_type::none) return;
                if (auto w = weak.lock()) cancel(w);
            });
        }
        if (acquire_or_enqueue(waiter)) waiter->complete({});
    };
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::error_code)>(std::move(initiate),
                                                                                         asio::use_awaitable);
    co_return Guard(this);
}

}  // namespace zorva::runtime
