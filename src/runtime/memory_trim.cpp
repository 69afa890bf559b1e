/*
 * Merges trim requests through one flag: the first queues a blocking-pool job, and later ones
 * return at once until that job starts.
 */
#include "runtime/memory_trim.hpp"

#include <malloc.h>

#include <atomic>

#include "runtime/runtime.hpp"

namespace zorva::runtime {
namespace {

std::atomic<bool> pending{false};
std::atomic<std::size_t> trims{0};

}  // namespace

void trim_memory_soon() noexcept {
    if (pending.exchange(true)) return;
    try {
        global().blocking().submit([] {
            // Cleared before trimming, so a result freed mid-walk, in an arena already passed, can
            // queue another trim.
            pending.store(false);
            ::malloc_trim(0);
            trims.fetch_add(1);
        });
    } catch (...) {
        pending.store(false);  // no thread to run it: the next large result asks again
    }
}

std::size_t memory_trims() noexcept { return trims.load(); }

void bound_allocator_caches() noexcept {
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapBytes));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeepTopBytes));
}

}  // namespace zorva::runtime
