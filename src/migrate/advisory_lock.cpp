#include "migrate/advisory_lock.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>

#include "migrate/calls.hpp"
#include "runtime/async_mutex.hpp"
#include "runtime/timer.hpp"

namespace zorva::migrate {
namespace {

std::string with_key(std::string_view template_text) {
    return fmt::format(fmt::runtime(template_text), kMigrationLockKey);
}

// A connection about to ask for the lock, already counted and marked as a lock holder.
asio::awaitable<std::expected<LockedConnection, MigrateError>> lock_candidate(const pgcon::PgPool& pool) {
    auto connection = co_await calls::connection(pool);
    if (!connection) co_return std::unexpected(MigrateError(std::move(connection.error())));
    connection->client->note_session_lock();
    co_return LockedConnection(std::move(*connection), HeldLockSlot(pool));
}

// One try on the candidate's connection: whether its session now holds the lock.
asio::awaitable<std::expected<bool, MigrateError>> try_on(LockedConnection& locked) {
    auto rows = co_await calls::query(locked.connection(), with_key(kTryAdvisoryLockTemplate));
    if (!rows) co_return std::unexpected(MigrateError(std::move(rows.error())));
    const auto* taken = rows->empty() ? nullptr : rows->front().get_if<value::Bool>();
    co_return taken != nullptr && taken->value;
}

}  // namespace

asio::awaitable<std::expected<LockedConnection, MigrateError>> advisory_lock(pgcon::PgPool pool) {
    auto locked = co_await lock_candidate(pool);
    if (!locked) co_return locked;
    // Each try is a statement of its own outside any transaction, so between tries the session
    // holds no snapshot. Cancelling the task ends the sleep; the connection goes back clean.
    std::chrono::milliseconds pause = kLockRetryFirst;
    for (;;) {
        auto taken = co_await try_on(*locked);
        if (!taken) co_return std::unexpected(std::move(taken.error()));
        if (*taken) co_return locked;
        co_await pause_before_retry(pause);
    }
}

asio::awaitable<void> pause_before_retry(std::chrono::milliseconds& pause) {
    co_await runtime::sleep_for(pause);
    pause = std::min(pause * 2, kLockRetryLast);
}

asio::awaitable<std::expected<std::optional<LockedConnection>, MigrateError>> try_advisory_lock(pgcon::PgPool pool) {
    auto locked = co_await lock_candidate(pool);
    if (!locked) co_return std::unexpected(std::move(locked.error()));
    auto taken = co_await try_on(*locked);
    if (!taken) co_return std::unexpected(std::move(taken.error()));
    if (*taken) co_return std::optional<LockedConnection>(std::move(*locked));
    co_return std::optional<LockedConnection>();
}

asio::awaitable<std::expected<void, MigrateError>> advisory_unlock(LockedConnection locked) {
    // The connection stays marked as a lock holder: should its session hold the key more
    // than once, the pool's clean-up releases every level before the connection is reused.
    auto done = co_await calls::batch(locked.connection(), with_key(kAdvisoryUnlockTemplate));
    if (!done) co_return std::unexpected(MigrateError(std::move(done.error())));
    co_return std::expected<void, MigrateError>();
}

struct MigrationLock::State {
    explicit State(LockedConnection l) : held(std::move(l)) {}
    runtime::AsyncMutex mutex;
    std::optional<LockedConnection> held;
};

MigrationLock::MigrationLock(LockedConnection locked) : state_(std::make_shared<State>(std::move(locked))) {}

asio::awaitable<std::optional<LockedConnection>> MigrationLock::take() const {
    const std::shared_ptr<State> state = state_;  // the task's own share, for as long as it runs
    auto guard = co_await state->mutex.lock();
    std::optional<LockedConnection> taken = std::exchange(state->held, std::nullopt);
    guard.unlock();
    co_return taken;
}

}  // namespace zorva::migrate
