#pragma once
// The connection pool of one database, with that database's type registry.
//
// At most `max_size` connections exist at once; a checkout that finds them
// all in use waits, without limit, for one to come back. Opening a new
// connection is bounded by 10 seconds (the DSN's own connect_timeout applies
// to each address inside that). Each connection keeps its prepared statements
// and parameter types; `clear_statement_caches` empties them all.
//
// No dirty connection is handed out again: one whose command a caller's stop
// reached first waits until the server has taken the stop's cancel request
// (which then can reach nothing more); one returned inside a transaction
// is rolled back, one that may hold session advisory locks is unlocked, and
// one that ran a statement that may have changed its session (a SET, a
// set_config, a LISTEN, a session advisory lock, a temporary table, a
// PREPARE: session_state.hpp) has that much reset, all before it is idle
// again, and never while a caller holds it; one whose
// session-level globals were set gets them reset before it serves a query
// without globals; one returned mid-command, broken or in an unknown state is
// closed (a command still running on the server is cancelled).
//
// Connections may be lent to drivers outside the runtime (event loops) with
// lease_idle: they count against `max_size` like any checkout, and their
// lenders are asked for the idle ones whenever a checkout would wait.
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pgcon/connection.hpp"
#include "pgcon/error.hpp"
#include "pgcon/executor.hpp"
#include "pgcon/request.hpp"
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

// A checked-out connection with the registry snapshot it decodes with; it
// runs requests as they come, without healing the registry.
struct PgConnection : Executor {
    PgConnection(PooledClient c, ExtensionOidsPtr t) : client(std::move(c)), types(std::move(t)) {}
    PooledClient client;
    ExtensionOidsPtr types;

    asio::awaitable<std::expected<Reply, Error>> execute(Request request, Timing* timing = nullptr) const override;
};

class PgPool : public Executor {
public:
    // Something that holds idle connections of this pool outside it (an
    // event loop's parked connections) and gives them back when asked.
    struct Lender {
        virtual ~Lender() = default;
        // Any thread: give every idle connection back soon (not from inside
        // this call).
        virtual void release_idle() = 0;
    };

    // Opens the pool and its first connection, and discovers the types on it.
    // max_size 0 is refused (Build kind); a first connection that fails or
    // times out is the Pool kind; a failed discovery is its own error.
    static asio::awaitable<std::expected<PgPool, Error>> connect(std::string dsn, std::size_t max_size);

    const std::string& label() const noexcept;
    std::size_t max_size() const noexcept;
    // Connections that exist now (idle, checked out or being opened).
    std::size_t open_connections() const;
    std::size_t idle_connections() const;

    // The current registry (a snapshot: later heals do not change it).
    ExtensionOidsPtr types() const;

    asio::awaitable<std::expected<PooledClient, Error>> checkout() const;
    asio::awaitable<std::expected<PgConnection, Error>> connection() const;

    // Runs the request on a connection checked out for its length (one
    // whose session globals were set for another query gets them reset
    // first). Globals are set once, for the session, before the statement.
    // Rows of a type the snapshot does not know are healed as shape_healing
    // says; the statement itself runs once (twice only when the server
    // refused a stale cached statement before running it: see submit).
    asio::awaitable<std::expected<Reply, Error>> execute(Request request, Timing* timing = nullptr) const override;

    // Runs the request's statement on `lease` (see pgcon::submit): one that
    // never ran because its connection died (at a stale refusal, or while it
    // was prepared) runs once more on another connection, which then
    // replaces `lease`, with its globals set again.
    asio::awaitable<Connection::Outcome> submit(PooledClient& lease, const Request& request,
                                                bool retry_stale = true) const;
    // The same once it is known that the statement never ran on `lease`,
    // which is gone: on another connection at once.
    asio::awaitable<Connection::Outcome> submit_elsewhere(PooledClient& lease, const Request& request) const;

    // The reply of `request` from the results its statement produced on
    // `client` (a connection of this pool). When a row carries a type that
    // `types` does not know, the types are rediscovered on that connection
    // and the same results decoded once more with the fresh registry;
    // whatever that gives is the reply. The statement is never run again
    // for it: it may have written.
    asio::awaitable<std::expected<Reply, Error>> shape_healing(Connection& client, const Request& request,
                                                               const std::vector<ResultPtr>& results,
                                                               const ExtensionOids& types) const;

    // Rediscovers the types on `client` (a connection checked out of this
    // pool); the pool's registry is replaced only when it changed, and then
    // every statement cache is cleared. Returns the fresh registry either way.
    asio::awaitable<std::expected<ExtensionOidsPtr, Error>> heal_types(Connection& client) const;
    // Rediscovers on a fresh checkout and replaces the registry unconditionally.
    asio::awaitable<std::expected<void, Error>> refresh_types() const;
    void clear_statement_caches() const;

    // For a driver outside the runtime (an event loop): a connection taken at
    // once, or none. Only an idle connection that needs nothing reset is
    // lent, and none while checkouts are waiting; nothing is opened.
    std::optional<PooledClient> lease_idle() const;
    // Whether checkouts are waiting for a connection.
    bool has_waiters() const;
    // Lenders are asked for their idle connections whenever a checkout
    // would otherwise wait; a lender that is gone is forgotten.
    void add_lender(std::weak_ptr<Lender> lender) const;
    // The identity of the pool all copies share.
    const void* identity() const noexcept { return core_.get(); }

    // An explicit transaction at a named isolation level ("read_uncommitted",
    // "read_committed", "repeatable_read", "serializable"), or at the
    // server's default.
    asio::awaitable<std::expected<PgTransaction, Error>> begin(std::string isolation) const;
    asio::awaitable<std::expected<PgTransaction, Error>> begin_default() const;

private:
    explicit PgPool(std::shared_ptr<PoolCore> core) : core_(std::move(core)) {}
    asio::awaitable<std::expected<Reply, Error>> run_pooled(const Request& request) const;
    std::shared_ptr<PoolCore> core_;
};

}  // namespace zorva::pgcon
