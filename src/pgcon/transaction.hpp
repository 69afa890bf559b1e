#pragma once
// An explicit transaction on one pooled connection: BEGIN has been sent and
// every statement runs on that connection until COMMIT or ROLLBACK consumes
// it. It decodes with the registry snapshot taken at BEGIN; a row of a type
// the snapshot lacks makes it read the types again on its own connection
// (a catalogue read, which the open transaction allows) and decode the rows
// already received with them, which the rest of the transaction and the
// pool then use. A transaction dropped while open goes back to the pool,
// which rolls it back before anyone else gets the connection.
#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pgcon/pool.hpp"

namespace zorva::pgcon {

// The level text for a level name, compared exactly ("read_committed" is
// "READ COMMITTED"); none for any other name.
std::optional<std::string_view> isolation_level_text(std::string_view name) noexcept;

// The refusal of a transaction that a statement inside it ended
// (SQLSTATE 25P01, as the server's own warning).
Error transaction_ended_inside();

class PgTransaction : public Executor {
public:
    PgTransaction(PgPool pool, PooledClient client, ExtensionOidsPtr types)
        : pool_(std::move(pool)), client_(std::move(client)), types_(std::move(types)) {}

    // Runs the request on the transaction's connection with its registry
    // snapshot, healed as above (the statement never runs twice; when the
    // catalogue read fails, the transaction has failed with it and the error
    // says to roll back). Globals last until the transaction ends, so later
    // statements of the same transaction see them too.
    asio::awaitable<std::expected<Reply, Error>> execute(Request request, Timing* timing = nullptr) const override;

    // COMMIT; when it fails, ROLLBACK is sent (its outcome ignored) and the
    // COMMIT error is the result. A transaction that had already failed is
    // rolled back by the server instead of committed: that is an error too
    // (SQLSTATE 25P02), never a success. On a connection the server ended,
    // COMMIT fails with the lost connection and ROLLBACK succeeds: the
    // server rolled the transaction back when it ended the session.
    // A caller who gives up (`gate`) before COMMIT goes out gets nothing
    // committed: the transaction goes back to the pool, which rolls it back.
    static asio::awaitable<std::expected<void, Error>> commit(PgTransaction tx, SendGatePtr gate = nullptr);
    static asio::awaitable<std::expected<void, Error>> rollback(PgTransaction tx);

    // Whether a statement of the caller's own (COMMIT, ROLLBACK, END,
    // PREPARE TRANSACTION) ended the transaction block on the server, with
    // the connection still up: what runs on it now runs on its own, and the
    // server answers COMMIT and ROLLBACK with a mere warning.
    bool ended_by_a_statement() const noexcept;
    // Whether the block takes further statements: its connection is up, no
    // caller's stop reached a command of it, and it has not failed.
    bool takes_statements() const noexcept;
    const ExtensionOidsPtr& types() const noexcept { return types_; }
    Connection& client() const noexcept { return *client_; }

private:
    asio::awaitable<std::expected<Reply, Error>> run_healing(const Request& request) const;

    PgPool pool_;
    PooledClient client_;
    // Replaced when a statement heals it; one task at a time uses a
    // transaction.
    mutable ExtensionOidsPtr types_;
};

}  // namespace zorva::pgcon
