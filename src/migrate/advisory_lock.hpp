#pragma once
// The migration lock: one PostgreSQL session-level advisory lock on a fixed key, which
// every process that runs migrations against the database takes. The session that took
// it must release it, so the lock lives on a connection kept out of the pool while held.
//
// A connection never goes back to the pool still holding the lock: it is marked as
// possibly holding a session lock before the lock statement is sent, and the pool unlocks
// such a connection before anyone else gets it (or closes it), so a lock that is dropped
// without unlock(), or whose unlock was cancelled, is released all the same.
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "migrate/held_locks.hpp"
#include "migrate/migrate_error.hpp"
#include "pgcon/pool.hpp"

namespace zorva::migrate {

inline constexpr std::int64_t kMigrationLockKey = 7461999;

// Rendered with the key in decimal.
inline constexpr std::string_view kTryAdvisoryLockTemplate = R"sql(SELECT (pg_try_advisory_lock({})) AS result)sql";
inline constexpr std::string_view kAdvisoryUnlockTemplate = R"sql(SELECT pg_advisory_unlock({}))sql";

// A checked-out connection whose session holds the migration lock; dropping it gives the
// connection back to the pool, which releases the lock first.
class LockedConnection {
public:
    LockedConnection(pgcon::PgConnection connection, HeldLockSlot slot)
        : connection_(std::move(connection)), slot_(std::move(slot)) {}
    pgcon::PgConnection& connection() noexcept { return connection_; }

private:
    pgcon::PgConnection connection_;
    HeldLockSlot slot_;  // declared last: it stops counting before the connection goes back
};

// How long a waiting lock sleeps between tries: the first pause, doubled after each try up to
// the last.
inline constexpr std::chrono::milliseconds kLockRetryFirst{20};
inline constexpr std::chrono::milliseconds kLockRetryLast{500};

// Sleeps for `pause` before the next try of a lock that was not free, and makes the pause
// after it longer.
asio::awaitable<void> pause_before_retry(std::chrono::milliseconds& pause);

// Waits, without a time-out, until the lock is held. It asks again and again without waiting
// in the server rather than once in a statement that waits there: a statement that waits holds
// a snapshot all the while, and a CREATE INDEX CONCURRENTLY of the run that holds the lock
// waits for every older snapshot to go, so the two would wait for each other for ever.
asio::awaitable<std::expected<LockedConnection, MigrateError>> advisory_lock(pgcon::PgPool pool);
// The lock when it is free; none when another session holds it.
asio::awaitable<std::expected<std::optional<LockedConnection>, MigrateError>> try_advisory_lock(pgcon::PgPool pool);
// Releases the lock and gives the connection back, whether the release succeeded or not.
asio::awaitable<std::expected<void, MigrateError>> advisory_unlock(LockedConnection locked);

// What a Python MigrationLock holds: the locked connection behind an asynchronous mutex,
// shared by the object and every unlock in progress. The mutex is held only while the
// connection is taken out, never while the release statement runs.
class MigrationLock {
public:
    explicit MigrationLock(LockedConnection locked);

    // The held connection, leaving the lock released for good; none when it was released
    // already.
    asio::awaitable<std::optional<LockedConnection>> take() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace zorva::migrate
