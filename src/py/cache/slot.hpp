#pragma once
// The process's one result-cache store, shared by the cache functions and by
// invalidation workers started with run_cache_invalidation_worker_shared. The
// slot is made on first use and lives until the process ends; cache_init puts
// a store in it and later calls replace it, and nothing empties it again. A
// store closes when its last holder lets go: the slot, a call in progress or
// a running worker.
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "py/bind/ref.hpp"

namespace zorva::cache {
class Cache;
class Error;
}  // namespace zorva::cache

namespace zorva::py {

struct CacheSlot {
    // Calls hold it shared for the length of their store operation;
    // cache_init holds it exclusively only to swap the store.
    std::shared_mutex lock;
    std::shared_ptr<const cache::Cache> cache;  // null until cache_init succeeds
};

// The slot, made exactly once even when first calls race.
CacheSlot& cache_slot();

inline constexpr std::string_view kCacheNotInitialized = "cache not initialized; call cache_init() first";

// Raises ZorvaCacheError with the store error's display text as its message.
[[noreturn]] void cache_err(const cache::Error& error);

// A cache directory: a str without NUL characters (the store hands the path
// to the system as a C string, which would end at the first NUL and name
// another directory).
struct CachePathConverter {
    std::string operator()(PyObject* obj) const;
};
inline constexpr CachePathConverter cache_path{};

}  // namespace zorva::py
