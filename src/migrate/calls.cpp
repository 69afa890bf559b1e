#include "migrate/calls.hpp"

#include <utility>

#include "migrate/held_locks.hpp"
#include "pgcon/statements.hpp"

namespace zorva::migrate::calls {

asio::awaitable<std::expected<Rows, Error>> query(const pgcon::PgPool& pool, std::string sql, Params params) {
    if (auto possible = checkout_possible(pool); !possible) co_return std::unexpected(std::move(possible.error()));
    co_return co_await pool.query_typed(std::move(sql), std::move(params), pool.types());
}

asio::awaitable<std::expected<void, Error>> execute(const pgcon::PgPool& pool, std::string sql, Params params) {
    if (auto possible = checkout_possible(pool); !possible) co_return std::unexpected(std::move(possible.error()));
    auto done = co_await pool.execute_typed(std::move(sql), std::move(params));
    if (!done) co_return std::unexpected(std::move(done.error()));
    co_return std::expected<void, Error>();
}

asio::awaitable<std::expected<void, Error>> batch(const pgcon::PgPool& pool, std::string sql) {
    if (auto possible = checkout_possible(pool); !possible) co_return std::unexpected(std::move(possible.error()));
    co_return co_await pool.batch_execute(std::move(sql));
}

asio::awaitable<std::expected<void, Error>> refresh_types(const pgcon::PgPool& pool) {
    if (auto possible = checkout_possible(pool); !possible) co_return std::unexpected(std::move(possible.error()));
    co_return co_await pool.refresh_types();
}

asio::awaitable<std::expected<pgcon::PgConnection, Error>> connection(const pgcon::PgPool& pool) {
    if (auto possible = checkout_possible(pool); !possible) co_return std::unexpected(std::move(possible.error()));
    co_return co_await pool.connection();
}

asio::awaitable<std::expected<void, Error>> batch(pgcon::PgConnection& connection, std::string sql) {
    co_return co_await connection.batch_execute(std::move(sql));
}

asio::awaitable<std::expected<Rows, Error>> query(pgcon::PgConnection& connection, std::string sql) {
    co_return co_await pgcon::query_typed_on(*connection.client, *connection.types, sql, {});
}

asio::awaitable<std::expected<pgcon::PgTransaction, Error>> begin(const pgcon::PgPool& pool) {
    if (auto possible = checkout_possible(pool); !possible) co_return std::unexpected(std::move(possible.error()));
    co_return co_await pool.begin_default();
}

asio::awaitable<std::expected<void, Error>> execute(pgcon::PgTransaction& tx, std::string sql, Params params) {
    auto done = co_await tx.execute_typed(std::move(sql), std::move(params));
    if (!done) co_return std::unexpected(std::move(done.error()));
    co_return std::expected<void, Error>();
}

asio::awaitable<std::expected<void, Error>> batch(pgcon::PgTransaction& tx, std::string sql) {
    co_return co_await tx.batch_execute(std::move(sql));
}

asio::awaitable<std::expected<void, Error>> commit(pgcon::PgTransaction tx) {
    co_return co_await pgcon::PgTransaction::commit(std::move(tx));
}

asio::awaitable<void> rollback(pgcon::PgTransaction tx) { (void)co_await pgcon::PgTransaction::rollback(std::move(tx)); }

}  // namespace zorva::migrate::calls
