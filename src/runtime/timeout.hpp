#pragma once
// Time-outs for tasks: runs an awaitable against a timer; whichever finishes
// first wins and the other is cancelled and waited for, so the loser's
// cleanup has run by the time with_timeout returns or throws.
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/timeout_error.hpp"

namespace zorva::runtime {

namespace detail {
template <class T>
asio::awaitable<std::optional<T>> wrap_optional(asio::awaitable<T> op) {
    co_return std::optional<T>(co_await std::move(op));
}
}  // namespace detail

// The result of `op`, or TimeoutError when `limit` passes first. An exception
// of `op` propagates as soon as it happens; cancelling the calling task
// cancels both and reports the operation's own outcome (normally
// operation_aborted), not a time-out.
template <class T>
asio::awaitable<T> with_timeout(asio::awaitable<T> op, std::chrono::steady_clock::duration limit) {
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor, limit);
    namespace ex = asio::experimental;
    if constexpr (std::is_void_v<T>) {
        auto [order, error, timer_ec] =
            co_await ex::make_parallel_group(asio::co_spawn(executor, std::move(op), ex::deferred),
                                             timer.async_wait(ex::deferred))
                .async_wait(ex::wait_for_one(), asio::use_awaitable);
        if (order[0] == 1 && !timer_ec) throw TimeoutError();
        if (error) std::rethrow_exception(error);
    } else {
        auto [order, error, value, timer_ec] =
            co_await ex::make_parallel_group(
                asio::co_spawn(executor, detail::wrap_optional(std::move(op)), ex::deferred),
                timer.async_wait(ex::deferred))
                .async_wait(ex::wait_for_one(), asio::use_awaitable);
        if (order[0] == 1 && !timer_ec) throw TimeoutError();
        if (error) std::rethrow_exception(error);
        co_return std::move(*value);
    }
}

}  // namespace zorva::runtime
