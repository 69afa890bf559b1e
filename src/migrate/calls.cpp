/*
 * Sends the migration code's SQL to a pool, a connection the caller holds, or an open transaction,
 * all through the shared Executor interface. rows_on serves the calls that want rows, and run_on
 * those that only need to know whether the statement worked. An overload that takes a connection
 * from the pool runs checkout_possible first and returns its error without touching the pool; the
 * others already have their connection and skip that check. Failures travel back as the error side
 * of std::expected, except in rollback, which drops them. A transaction starts with begin and is
 * consumed by commit or rollback.
 */
#include "migrate/calls.hpp"

#include <utility>

#include "migrate/held_locks.hpp"
#include "pgcon/executor.hpp"
#include "pgcon/request.hpp"

namespace zorva::migrate::calls {
namespace {

using pgcon::Executor;
using pgcon::Request;
using pgcon::RowForm;

// Built outside the coroutines: g++ 12 cannot compile some braced initialisers inside one.
Request request(std::string sql, Params params, RowForm form) {
    Request r;
    r.sql = std::move(sql);
    r.params = std::move(params);
    r.form = form;
    return r;
}

// The SQL and parameters are taken by value so that the coroutine frame owns them across
// suspension. The executor is only referenced, so it must outlive the await.
asio::awaitable<std::expected<Rows, Error>> rows_on(const Executor& on, std::string sql, Params params) {
    auto reply = co_await on.execute(request(std::move(sql), std::move(params), RowForm::Column0));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return std::move(reply->rows);
}

// A statement whose rows, or rows affected, are not wanted: counted, or a simple-query batch.
asio::awaitable<std::expected<void, Error>> run_on(const Executor& on, std::string sql, Params params, RowForm form) {
    // Count and Batch both end here because nothing but the error is read from the reply.
    auto reply = co_await on.execute(request(std::move(sql), std::move(params), form));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // A default-constructed expected<void> holds success.
    co_return std::expected<void, Error>();
}

}  // namespace

asio::awaitable<std::expected<Rows, Error>> query(const pgcon::PgPool& pool, std::string sql, Params params) {
    if (auto possible = checkout_possible(pool); !possible) co_return std::unexpected(std::move(possible.error()));
    co_return co_await rows_on(pool, std::move(sql), std::move(params));
}

asio::awaitable<std::expected<void, Error>> execute(const pgcon::PgPool& pool, std::string sql, Params params) {
    if (auto possible = checkout_possible(pool); !possible) co_return std::unexpected(std::move(possible.error()));
    co_return co_await run_on(pool, std::move(sql), std::move(params), RowForm::Count);
}

asio::awaitable<std::expected<void, Error>> batch(const pgcon::PgPool& pool, std::string sql) {
    if (auto possible = checkout_possible(pool); !possible) co_return std::unexpected(std::move(possible.error()));
    // The parameter list is empty because a simple query carries no bound values; they must
    // already be part of the SQL text.
    co_return co_await run_on(pool, std::move(sql), {}, RowForm::Batch);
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
    co_return co_await run_on(connection, std::move(sql), {}, RowForm::Batch);
}

asio::awaitable<std::expected<Rows, Error>> query(pgcon::PgConnection& connection, std::string sql, Params params) {
    co_return co_await rows_on(connection, std::move(sql), std::move(params));
}

asio::awaitable<std::expected<void, Error>> execute(pgcon::PgConnection& connection, std::string sql, Params params) {
    co_return co_await run_on(connection, std::move(sql), std::move(params), RowForm::Count);
}

asio::awaitable<std::expected<pgcon::PgTransaction, Error>> begin(const pgcon::PgPool& pool) {
    if (auto possible = checkout_possible(pool); !possible) co_return std::unexpected(std::move(possible.error()));
    co_return co_await pool.begin_default();
}

asio::awaitable<std::expected<pgcon::PgTransaction, Error>> begin(const pgcon::PgPool& pool,
                                                                  pgcon::PgConnection connection) {
    // No checkout check is needed, since the caller hands over a connection it already has. It was
    // passed by value, so if BEGIN fails it goes away with this coroutine and the caller cannot go
    // on using it.
    if (auto begun = co_await connection.client->simple_query("BEGIN"); !begun) {
        co_return std::unexpected(std::move(begun.error()));
    }
    // The transaction takes over the client and decodes with the pool's types as they are after
    // BEGIN, not with a registry from the connection.
    co_return pgcon::PgTransaction(pool, std::move(connection.client), pool.types());
}

asio::awaitable<std::expected<Rows, Error>> query(pgcon::PgTransaction& tx, std::string sql, Params params) {
    co_return co_await rows_on(tx, std::move(sql), std::move(params));
}

asio::awaitable<std::expected<void, Error>> execute(pgcon::PgTransaction& tx, std::string sql, Params params) {
    co_return co_await run_on(tx, std::move(sql), std::move(params), RowForm::Count);
}

asio::awaitable<std::expected<void, Error>> batch(pgcon::PgTransaction& tx, std::string sql) {
    co_return co_await run_on(tx, std::move(sql), {}, RowForm::Batch);
}

// Taking the transaction by value means it is spent even when the commit fails, so a caller cannot
// roll it back afterwards.
asio::awaitable<std::expected<void, Error>> commit(pgcon::PgTransaction tx) {
    co_return co_await pgcon::PgTransaction::commit(std::move(tx));
}

// With no result to return, a failed rollback cannot replace the outcome the caller already has:
// read_catalogue still returns its rows or its first error.
asio::awaitable<void> rollback(pgcon::PgTransaction tx) { (void)co_await pgcon::PgTransaction::rollback(std::move(tx)); }

}  // namespace zorva::migrate::calls
