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
    co_return PgTransaction(pool, std::move(client), pool.types());
}

}  // namespace

std::optional<std::string_view> isolation_level_text(std::string_view name) noexcept {
    if (name == "read_uncommitted") return "READ UNCOMMITTED";
    if (name == "read_committed") return "READ COMMITTED";
    if (name == "repeatable_read") return "REPEATABLE READ";
    if (name == "serializable") return "SERIALIZABLE";
    return std::nullopt;
}

Error transaction_ended_inside() {
    return Error(ClientError::refusal("25P01",
                                      "the transaction was already ended by a statement run inside it (COMMIT, "
                                      "ROLLBACK or PREPARE TRANSACTION): nothing more runs in it"));
}

bool PgTransaction::ended_by_a_statement() const noexcept {
    return client_ && !client_->lost() && client_->transaction_status() == PQTRANS_IDLE;
}

bool PgTransaction::takes_statements() const noexcept {
    return client_ && !client_->lost() && client_->transaction_status() == PQTRANS_INTRANS;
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

asio::awaitable<std::expected<Reply, Error>> PgTransaction::execute(Request request, Timing* timing) const {
    if (timing) timing->start = std::chrono::steady_clock::now();
    std::expected<Reply, Error> result = std::unexpected(ended());
    if (client_) {
        std::expected<void, Error> ready;
        // The globals last for the rest of the transaction: a caller who gave
        // up first must not leave them behind for the next statement.
        if (request.globals) ready = co_await set_globals(*client_, *request.globals, true, request.gate);
        if (!ready) {
            result = std::unexpected(std::move(ready.error()));
        } else {
            result = co_await run_healing(request);
        }
    }
    if (timing) timing->stop = std::chrono::steady_clock::now();
    co_return result;
}

asio::awaitable<std::expected<Reply, Error>> PgTransaction::run_healing(const Request& request) const {
    auto results = co_await submit(*client_, request);
    if (!results) co_return std::unexpected(std::move(results.error()));
    auto reply = shape_reply(request, *results, *types_);
    if (reply || !request.decodes() || !reply.error().heals()) co_return reply;
    auto healed = co_await pool_.heal_types(*client_);
    if (!healed) {
        // Any failed statement aborts a transaction block, the catalogue
        // read included.
        co_return std::unexpected(Error(ClientError(
            fmt::format("the result holds a type this transaction does not know, and reading the database's types "
                        "inside it failed ({}): roll the transaction back",
                        healed.error().display()))));
    }
    types_ = std::move(*healed);
    auto again = shape_reply(request, *results, *types_);
    if (!again) co_return std::unexpected(again.error().after_fresh_registry());
    co_return again;
}

asio::awaitable<std::expected<void, Error>> PgTransaction::commit(PgTransaction tx, SendGatePtr gate) {
    if (!tx.client_) co_return std::unexpected(ended());
    // A server that ended the session while the transaction sat idle (a
    // terminated backend, idle_in_transaction_session_timeout) has said so
    // before COMMIT goes out: read it now, and the answer is the certain one
    // below rather than "unknown" after a COMMIT that never reached it.
    if (!tx.client_->in_command()) (void)tx.client_->check_alive();
    // The server rolls back what a session it ends had open.
    if (tx.client_->lost()) {
        co_return std::unexpected(Error(ClientError(
            fmt::format("{}: the transaction was rolled back, nothing of it was committed", kConnectionLost))));
    }
    auto committed = co_await tx.client_->simple_query("COMMIT", std::move(gate));
    if (!committed) {
        // The server answered COMMIT with an ERROR (a cancel that reached it in
        // time, say): it commits nothing then, so the outcome is certain even
        // though a connection whose command was cancelled is not used again.
        const DbError* answer = committed.error().db_error();
        const bool refused = answer != nullptr && answer->severity == "ERROR";
        // Refused before it went out, on a connection that takes no more
        // commands: it is closed, and the server rolls back as it ends the
        // session.
        if (tx.client_->refused_after_stop()) {
            co_return std::unexpected(Error(ClientError(
                "COMMIT was not sent: the transaction was rolled back, nothing of it was committed",
                std::make_shared<const Error>(std::move(committed.error())))));
        }
        if (tx.client_->lost() && !refused) {
            co_return std::unexpected(Error(ClientError(
                fmt::format("{} during COMMIT: whether the transaction was committed is unknown", kConnectionLost),
                std::make_shared<const Error>(std::move(committed.error())))));
        }
        if (!tx.client_->lost()) (void)co_await tx.client_->simple_query("ROLLBACK");
        co_return std::unexpected(std::move(committed.error()));
    }
    // The server answers COMMIT of a failed transaction with ROLLBACK and no
    // error; reporting that as a success would tell the caller its writes
    // were kept.
    if (!committed->empty() && std::string_view(PQcmdStatus(committed->back().get())) == "ROLLBACK") {
        co_return std::unexpected(Error(
            ClientError::refusal("25P02", "the transaction had failed and was rolled back instead of committed")));
    }
    co_return std::expected<void, Error>();
}

asio::awaitable<std::expected<void, Error>> PgTransaction::rollback(PgTransaction tx) {
    if (!tx.client_) co_return std::unexpected(ended());
    // A session the server ended took its transaction with it: there is
    // nothing left to roll back.
    if (tx.client_->lost()) co_return std::expected<void, Error>();
    auto done = co_await tx.client_->simple_query("ROLLBACK");
    if (!done && !tx.client_->lost()) co_return std::unexpected(std::move(done.error()));
    co_return std::expected<void, Error>();
}

}  // namespace zorva::pgcon
