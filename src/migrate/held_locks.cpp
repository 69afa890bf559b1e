/*
 * Keeps a process-wide count, per pool identity, of connections held by migration locks. A slot
 * adds one when built and takes it away when destroyed, and the check before a checkout compares
 * the count with the pool's maximum size. One mutex guards the map for all of them.
 */
#include "migrate/held_locks.hpp"

#include <fmt/format.h>

#include <mutex>
#include <unordered_map>

namespace zorva::migrate {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, std::size_t> held;
};

// Never destroyed: locks may be dropped while the process ends.
Registry& registry() {
    static auto* r = new Registry();
    return *r;
}

}  // namespace

HeldLockSlot::HeldLockSlot(const pgcon::PgPool& pool) : pool_(pool.identity()) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    ++r.held[pool_];
}

HeldLockSlot::~HeldLockSlot() {
    // A moved-from slot holds null: its count passed to the slot it was moved into, which gives it
    // back.
    if (pool_ == nullptr) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.held.find(pool_);
    // The entry goes with its last slot, so the map keeps only pools that have live slots.
    if (it != r.held.end() && --it->second == 0) r.held.erase(it);
}

std::size_t held_lock_connections(const pgcon::PgPool& pool) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.held.find(pool.identity());
    return it == r.held.end() ? 0 : it->second;
}

std::expected<void, pgcon::Error> checkout_possible(const pgcon::PgPool& pool) {
    const std::size_t held = held_lock_connections(pool);
    // With a maximum of 2, one held connection passes and two are refused.
    if (held < pool.max_size()) return {};
    return std::unexpected(pgcon::Error(pgcon::PoolError::unavailable(fmt::format(
        "every connection of this pool ({} of {}) is held by a migration lock of this process, so this operation "
        "would wait for ever for one; unlock the migration lock first, or give the pool room for more connections",
        held, pool.max_size()))));
}

}  // namespace zorva::migrate
