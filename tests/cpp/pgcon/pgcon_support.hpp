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
#include "pgcon/executor.hpp"
#include "pgcon/request.hpp"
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

// Requests in the call shapes the tests read best, on any executor (the pool,
// a transaction, a held connection) or on a bare connection; a test file
// takes them all with `using namespace zorva::testing::requests`.
namespace requests {
namespace detail {
inline asio::awaitable<std::expected<pgcon::Reply, pgcon::Error>> exec(const pgcon::Executor& e, pgcon::Request r) {
    co_return co_await e.execute(std::move(r));
}
inline asio::awaitable<std::expected<pgcon::Rows, pgcon::Error>> rows_of(const pgcon::Executor& e, pgcon::Request r) {
    auto reply = co_await e.execute(std::move(r));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return std::move(reply->rows);
}
inline asio::awaitable<std::expected<std::uint64_t, pgcon::Error>> count_of(const pgcon::Executor& e,
                                                                           pgcon::Request r) {
    auto reply = co_await e.execute(std::move(r));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return reply->count;
}
}  // namespace detail

using ParamList = std::vector<value::DecodedValue>;

// (g++ 12 destroys a temporary argument of a coroutine call twice when it is
// built in the call itself, so each request is named first.)
inline auto query_typed(const pgcon::Executor& e, std::string sql, ParamList params) {
    pgcon::Request r{.sql = std::move(sql), .params = std::move(params)};
    return detail::rows_of(e, std::move(r));
}
inline auto query_typed_with_globals(const pgcon::Executor& e, std::string sql, ParamList params, std::string g) {
    pgcon::Request r{.sql = std::move(sql), .params = std::move(params), .globals = std::move(g)};
    return detail::rows_of(e, std::move(r));
}
inline auto query_typed_named(const pgcon::Executor& e, std::string sql, ParamList params) {
    pgcon::Request r{.sql = std::move(sql), .params = std::move(params), .form = pgcon::RowForm::Named};
    return detail::rows_of(e, std::move(r));
}
inline auto execute_typed(const pgcon::Executor& e, std::string sql, ParamList params) {
    pgcon::Request r{.sql = std::move(sql), .params = std::move(params), .form = pgcon::RowForm::Count};
    return detail::count_of(e, std::move(r));
}
inline auto execute_typed_with_globals(const pgcon::Executor& e, std::string sql, ParamList params, std::string g) {
    pgcon::Request r{.sql = std::move(sql), .params = std::move(params), .form = pgcon::RowForm::Count,
                     .globals = std::move(g)};
    return detail::count_of(e, std::move(r));
}
inline asio::awaitable<std::expected<void, pgcon::Error>> batch_execute(const pgcon::Executor& e, std::string sql) {
    pgcon::Request r{.sql = std::move(sql), .form = pgcon::RowForm::Batch};
    auto reply = co_await e.execute(std::move(r));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return std::expected<void, pgcon::Error>();
}
inline asio::awaitable<std::expected<std::string, pgcon::Error>> query_explain(const pgcon::Executor& e,
                                                                              std::string sql, ParamList params) {
    pgcon::Request r{.sql = std::move(sql), .params = std::move(params), .form = pgcon::RowForm::Explain};
    auto reply = co_await e.execute(std::move(r));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return std::move(reply->text);
}
inline asio::awaitable<std::expected<pgcon::Rows, pgcon::Error>> query_typed_on(pgcon::Connection& c,
                                                                               const pgcon::ExtensionOids& types,
                                                                               std::string sql, ParamList params) {
    pgcon::Request r{.sql = std::move(sql), .params = std::move(params)};
    auto reply = co_await pgcon::run(c, r, types);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return std::move(reply->rows);
}
inline asio::awaitable<std::expected<void, pgcon::Error>> set_globals_on(pgcon::Connection& c, std::string g,
                                                                        bool is_local) {
    co_return co_await pgcon::set_globals(c, g, is_local);
}

}  // namespace requests

}  // namespace zorva::testing
