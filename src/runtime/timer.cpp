/*
 * Waits on a timer bound to the awaiting task's executor and held in the coroutine frame, so it
 * outlives the suspension.
 */
#include "runtime/timer.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace zorva::runtime {

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace zorva::runtime
