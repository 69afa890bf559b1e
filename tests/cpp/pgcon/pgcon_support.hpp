#pragma once
// Running pool, transaction and listener operations from test threads.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "pgcon/error.hpp"
#include "runtime/runtime.hpp"
#include "runtime/task_runner.hpp"
#include "support/pg.hpp"
#include "value/decoded_value.hpp"

namespace zorva::testing {

template <class T>
asio::awaitable<std::optional<T>> as_optional(asio::awaitable<T> task) {
    co_return std::optional<T>(co_await std::move(task));
}

// Runs a task on the process-wide runtime and waits for its result.
template <class T>
T run(asio::awaitable<T> task, std::chrono::seconds limit = std::chrono::seconds(30)) {
    // Futures want a default-constructible value; not every result has one.
    auto f = asio::co_spawn(runtime::global().make_strand(), as_optional(std::move(task)), asio::use_future);
    return std::move(*wait_for(f, limit));
}

// The value of a successful result; a failure fails the test with its text.
template <class T>
T ok(std::expected<T, pgcon::Error> r) {
    if (!r) throw std::runtime_error("unexpected error: " + r.error().debug());
    if constexpr (!std::is_void_v<T>) return std::move(*r);
}

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline std::string debug(const value::DecodedValue& v) { return value::debug_string(v); }

// The debug text of every value, one list: "[I64(1), Null]".
template <class Rows>
std::string debug_rows(const Rows& rows) {
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) out += ", ";
        out += value::debug_string(rows[i]);
    }
    return out + "]";
}

}  // namespace zorva::testing
