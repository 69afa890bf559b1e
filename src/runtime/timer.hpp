#pragma once
// Timers for tasks on the runtime.
#include <asio/awaitable.hpp>

#include <chrono>

namespace zorva::runtime {

// Suspends the calling task for `duration` on the task's own executor.
// Cancelling the task ends the wait at once with asio::error::operation_aborted.
asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration);

}  // namespace zorva::runtime
