#pragma once
// A task parked in a queue (the async mutex's, the connection pool's) until another party grants
// it what it waits for, or its own cancellation takes it out. The queue's owner keeps the
// waiters under its own lock and settles each one exactly once, by a grant or by a cancellation,
// whichever comes first; the task then resumes on its own executor.
#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/error.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <concepts>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

namespace zorva::runtime {

struct Waiter {
    virtual ~Waiter() = default;
    // Resumes the task: with no error when granted, with operation_aborted when cancelled.
    virtual void complete(std::error_code ec) = 0;
    bool settled = false;  // granted or cancelled; guarded by the queue owner's lock
};

namespace detail {

template <class Base, class Handler>
class HandlerWaiter final : public Base, public std::enable_shared_from_this<HandlerWaiter<Base, Handler>> {
public:
    explicit HandlerWaiter(Handler handler)
        : handler_(std::move(handler)), work_(asio::make_work_guard(asio::get_associated_executor(handler_))) {}

    // Delivers the outcome on the waiter's own executor. The cancellation slot is cleared there
    // too, since the slot belongs to that executor's context (and a cancellation handler cannot
    // clear the slot it is running from).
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

}  // namespace detail

// Suspends the calling task as a new waiter of type W. `enqueue(waiter)` runs before anything
// can complete the waiter; it returns true when the wait is over at once (having settled the
// waiter under the owner's lock) and otherwise queues it for a later grant. `cancel(waiter)` runs
// when the task is cancelled while waiting. Returns the waiter once granted, so that a W can
// carry what the grant hands over; a cancelled wait throws std::system_error
// (operation_aborted).
template <std::derived_from<Waiter> W, class Enqueue, class Cancel>
asio::awaitable<std::shared_ptr<W>> wait_in_queue(Enqueue enqueue, Cancel cancel) {
    std::shared_ptr<W> parked;
    auto initiate = [&parked, &enqueue, &cancel](auto handler) {
        auto waiter = std::make_shared<detail::HandlerWaiter<W, decltype(handler)>>(std::move(handler));
        parked = waiter;
        auto slot = asio::get_associated_cancellation_slot(waiter->handler());
        // The cancellation handler goes in before the waiter is queued, so no grant can complete
        // the waiter while the slot is being written. Emission happens on the task's own
        // executor, which is also where this runs.
        if (slot.is_connected()) {
            std::weak_ptr<W> weak = parked;
            slot.assign([cancel, weak](asio::cancellation_type type) {
                if (type == asio::cancellation_type::none) return;
                if (auto w = weak.lock()) cancel(w);
            });
        }
        if (enqueue(parked)) waiter->complete({});
    };
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::error_code)>(std::move(initiate),
                                                                                         asio::use_awaitable);
    co_return parked;
}

// Takes a cancelled waiter out of `queue` (guarded by `mutex`) and resumes it with
// operation_aborted, unless a grant settled it first: then the task resumes with the grant.
template <class Queue, class W>
void withdraw(std::mutex& mutex, Queue& queue, const std::shared_ptr<W>& waiter) {
    {
        std::lock_guard lock(mutex);
        if (waiter->settled) return;
        waiter->settled = true;
        queue.remove(waiter);
    }
    waiter->complete(asio::error::operation_aborted);
}

}  // namespace zorva::runtime
