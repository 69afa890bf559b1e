#pragma once
// The connection pool of one database, with that database's type registry.
//
// At most `max_size` connections exist at once; a checkout that finds them
// all in use waits, without limit, for one to come back. Opening a new
// connection is bounded by 10 seconds (the DSN's own connect_timeout applies
// to each address inside that). Each connection keeps its prepared statements
// and parameter types; `clear_statement_caches` empties them all.
//
// No dirty connection is handed out again: one returned inside a transaction
// is rolled back (and one that may hold session advisory locks is unlocked)
// before it is idle again; one whose session-level globals were set gets them
// reset before it serves a query without globals; one returned mid-command,
// broken or in an unknown state is closed (a command still running on the
// server is cancelled).
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "pgcon/connection.hpp"
#include "pgcon/error.hpp"
#include "pgcon/statements.hpp"
#include "pgcon/type_registry.hpp"
#include "value/decoded_value.hpp"

namespace zorva::pgcon {

class PoolCore;
class PgTransaction;

inline constexpr std::chrono::seconds kCreateTimeout{10};

// A connection checked out of the pool; destroying it gives the connection
// back. An empty one owns a slot of the pool but no connection yet.
class PooledClient {
public:
    PooledClient() = default;
    PooledClient(PooledClient&&) noexcept = default;
    PooledClient& operator=(PooledClient&& other) noexcept;
    ~PooledClient();

    Connection& operator*() const noexcept { return *conn_; }
    Connection* operator->() const noexcept { return conn_.get(); }
    explicit operator bool() const noexcept { return conn_ != nullptr; }

private:
    friend class PoolCore;
    friend class PgPool;
    PooledClient(std::shared_ptr<PoolCore> pool, std::unique_ptr<Connection> conn) noexcept
        : pool_(std::move(pool)), conn_(std::move(conn)) {}
    void give_back() noexcept;

    std::shared_ptr<PoolCore> pool_;
    std::unique_ptr<Connection> conn_;
};

// A checked-out connection with the registry snapshot it decodes with.
struct PgConnection {
    PooledClient client;
    ExtensionOidsPtr types;

    // The simple query protocol on the held connection.
    asio::awaitable<std::expected<void, Error>> batch_execute(std::string sql);
};

class PgPool {
public:
    // Opens the pool and its first connection, and discovers the types on it.
    // max_size 0 is refused (Build kind); a first connection that fails or
    // times out is the Pool kind; a failed discovery is its own error.
    static asio::awaitable<std::expected<PgPool, Error>> connect(std::string dsn, std::size_t max_size);

    const std::string& label() const noexcept;
    std::size_t max_size() const noexcept;
    // Connections that exist now (idle, checked out or being opened).
    std::size_t open_connections() const;
    std::size_t idle_connections() const;
    // The identity of the pool all copies share.
    const void* identity() const noexcept { return core_.get(); }

    // The current registry (a snapshot: later heals do not change it).
    ExtensionOidsPtr types() const;

    asio::awaitable<std::expected<PooledClient, Error>> checkout() const;
    asio::awaitable<std::expected<PgConnection, Error>> connection() const;

    // Column 0 of every row. `types` is the caller's snapshot (the current
    // registry when null). A row of a type the snapshot does not know makes
    // the pool rediscover the types on the same connection and run the
    // statement once more.
    asio::awaitable<std::expected<Rows, Error>> query_typed(std::string sql, std::vector<value::DecodedValue> params,
                                                            ExtensionOidsPtr types = nullptr) const;
    asio::awaitable<std::expected<Rows, Error>> query_typed_with_globals(std::string sql,
                                                                         std::vector<value::DecodedValue> params,
                                                                         std::string globals,
                                                                         ExtensionOidsPtr types = nullptr) const;
    // Every column by name, with the same heal and retry.
    asio::awaitable<std::expected<Rows, Error>> query_typed_named(std::string sql,
                                                                  std::vector<value::DecodedValue> params) const;
    // Rows affected. No registry is involved, so no heal.
    asio::awaitable<std::expected<std::uint64_t, Error>> execute_typed(std::string sql,
                                                                       std::vector<value::DecodedValue> params) const;
    asio::awaitable<std::expected<std::uint64_t, Error>> execute_typed_with_globals(
        std::string sql, std::vector<value::DecodedValue> params, std::string globals) const;
    // Statements separated by semicolons, no parameters, results discarded.
    asio::awaitable<std::expected<void, Error>> batch_execute(std::string sql) const;
    // EXPLAIN (ANALYZE, FORMAT JSON, VERBOSE) of the statement, which runs.
    asio::awaitable<std::expected<std::string, Error>> query_explain(std::string sql,
                                                                     std::vector<value::DecodedValue> params) const;

    // Rediscovers the types on `client` (a connection checked out of this
    // pool); the pool's registry is replaced only when it changed, and then
    // every statement cache is cleared. Returns the fresh registry either way.
    asio::awaitable<std::expected<ExtensionOidsPtr, Error>> heal_types(Connection& client) const;
    // Rediscovers on a fresh checkout and replaces the registry unconditionally.
    asio::awaitable<std::expected<void, Error>> refresh_types() const;
    void clear_statement_caches() const;

    // An explicit transaction at a named isolation level ("read_uncommitted",
    // "read_committed", "repeatable_read", "serializable"), or at the
    // server's default.
    asio::awaitable<std::expected<PgTransaction, Error>> begin(std::string isolation) const;
    asio::awaitable<std::expected<PgTransaction, Error>> begin_default() const;

    // A checkout for callers that set the session's globals themselves.
    asio::awaitable<std::expected<PooledClient, Error>> checkout_for_globals() const;

private:
    explicit PgPool(std::shared_ptr<PoolCore> core) : core_(std::move(core)) {}
    std::shared_ptr<PoolCore> core_;
};

}  // namespace zorva::pgcon
