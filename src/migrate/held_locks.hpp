#pragma once
// Which pools have connections held by this process's migration locks. A lock keeps its
// connection checked out for as long as it is held, so when every connection a pool may
// open is held that way, a checkout would wait for ever: the runner's operations refuse at
// once instead.
#include <cstddef>
#include <expected>
#include <utility>

#include "pgcon/error.hpp"
#include "pgcon/pool.hpp"

namespace zorva::migrate {

// Counts one connection of the pool as held by a migration lock for as long as it lives.
class HeldLockSlot {
public:
    explicit HeldLockSlot(const pgcon::PgPool& pool);
    HeldLockSlot(HeldLockSlot&& other) noexcept : pool_(std::exchange(other.pool_, nullptr)) {}
    HeldLockSlot& operator=(HeldLockSlot&&) = delete;
    HeldLockSlot(const HeldLockSlot&) = delete;
    ~HeldLockSlot();

private:
    const void* pool_;
};

// Connections of the pool counted by live slots.
std::size_t held_lock_connections(const pgcon::PgPool& pool);

// Fails with a Pool-kind error when every connection the pool may open is held by a
// migration lock of this process.
std::expected<void, pgcon::Error> checkout_possible(const pgcon::PgPool& pool);

}  // namespace zorva::migrate
