// The execution road: the standard library, {fmt} and Asio's coroutine frame.
#include "std.hpp"

#include <fmt/format.h>

#include <asio/awaitable.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/this_coro.hpp>
