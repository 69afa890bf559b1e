#pragma once
// Runs a function on a thread with a small stack of its own and measures how
// much of that stack it took: the nesting limits are checked against it.
#include <cstddef>
#include <functional>

namespace zorva::testing {

inline constexpr std::size_t kSmallStack = std::size_t{1} << 20;

// Runs f on a thread whose 1 MiB stack sits above a guard page, and returns
// how many bytes of the stack it touched (thread bookkeeping included).
std::size_t stack_used(const std::function<void()>& f);

}  // namespace zorva::testing
