#include "pgcon/transaction.hpp"

#include <libpq-fe.h>

#include <fmt/format.h>

namespace zorva::pgcon {
namespace {

Error ended() { return Error(ClientError("the transaction has already ended")); }

asio::awaitable<std::expected<PgTransaction, Error>> start(const PgPool& pool, PooledClient client,
                                                           std::string begin_sql) {
    auto begun = co_await client->simple_query(begin_sql);
    if (!begun) co_return std::unexpected(std::move(begun.error()));
    co_return PgTransaction(std::move(client), pool.types());
}

}  // namespace

std::optional<std::string_view> isolation_level_text(std::string_view name) noexcept {
    if (name == "read_uncommitted") return "READ UNCOMMITTED";
    if (name == "read_committed") return "READ COMMITTED";
    if (name == "repeatable_read") return "REPEATABLE READ";
    if (name == "serializable") return "SERIALIZABLE";
    return std::nullopt;
}

asio::awaitable<std::expected<PgTransaction, Error>> PgPool::begin(std::string isolation) const {
    auto client = co_await checkout();
    if (!client) co_return std::unexpected(std::move(client.error()));
    const auto level = isolation_level_text(isolation);
    if (!level) {
        std::string quoted;
        value::append_debug_str(isolation, quoted);
        co_return std::unexpected(Error::message("unknown isolation level: " + quoted));
    }
    co_return co_await start(*this, std::move(*client), fmt::format("BEGIN ISOLATION LEVEL {}", *level));
}

asio::awaitable<std::expected<PgTransaction, Error>> PgPool::begin_default() const {
    auto client = co_await checkout();
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return co_await start(*this, std::move(*client), "BEGIN");
}

asio::awaitable<std::expected<Rows, Error>> PgTransaction::query_typed(std::string sql,
                                                                       std::vector<value::DecodedValue> params) {
    if (!client_) co_return std::unexpected(ended());
    co_return co_await query_typed_on(*client_, *types_, sql, params);
}

asio::awaitable<std::expected<std::uint64_t, Error>> PgTransaction::execute_typed(
    std::string sql, std::vector<value::DecodedValue> params) {
    if (!client_) co_return std::unexpected(ended());
    co_return co_await execute_typed_on(*client_, sql, params);
}

asio::awaitable<std::expected<void, Error>> PgTransaction::batch_execute(std::string sql) {
    if (!client_) co_return std::unexpected(ended());
    auto done = co_await client_->simple_query(sql);
    if (!done) co_return std::unexpected(std::move(done.error()));
    co_return std::expected<void, Error>();
}

asio::awaitable<std::expected<Rows, Error>> PgTransaction::query_typed_with_globals(
    std::string sql, std::vector<value::DecodedValue> params, std::string globals) {
    if (!client_) co_return std::unexpected(ended());
    if (auto set = co_await set_globals_on(*client_, globals, true); !set) co_return std::unexpected(std::move(set.error()));
    co_return co_await query_typed_on(*client_, *types_, sql, params);
}

asio::awaitable<std::expected<std::uint64_t, Error>> PgTransaction::execute_typed_with_globals(
    std::string sql, std::vector<value::DecodedValue> params, std::string globals) {
    if (!client_) co_return std::unexpected(ended());
    if (auto set = co_await set_globals_on(*client_, globals, true); !set) co_return std::unexpected(std::move(set.error()));
    co_return co_await execute_typed_on(*client_, sql, params);
}

asio::awaitable<std::expected<void, Error>> PgTransaction::commit(PgTransaction tx) {
    if (!tx.client_) co_return std::unexpected(ended());
    auto committed = co_await tx.client_->simple_query("COMMIT");
    if (!committed) {
        (void)co_await tx.client_->simple_query("ROLLBACK");
        co_return std::unexpected(std::move(committed.error()));
    }
    // The server answers COMMIT of a failed transaction with ROLLBACK and no
    // error; reporting that as a success would tell the caller its writes
    // were kept.
    if (!committed->empty() && std::string_view(PQcmdStatus(committed->back().get())) == "ROLLBACK") {
        DbError db;
        db.severity = "ERROR";
        db.code = "25P02";
        db.message = "the transaction had failed and was rolled back instead of committed";
        co_return std::unexpected(Error(ClientError::from_db(std::move(db))));
    }
    co_return std::expected<void, Error>();
}

asio::awaitable<std::expected<void, Error>> PgTransaction::rollback(PgTransaction tx) {
    if (!tx.client_) co_return std::unexpected(ended());
    auto done = co_await tx.client_->simple_query("ROLLBACK");
    if (!done) co_return std::unexpected(std::move(done.error()));
    co_return std::expected<void, Error>();
}

}  // namespace zorva::pgcon
