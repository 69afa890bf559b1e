#pragma once
// The store's eviction generations, kept in its "meta" database beside the format version: a
// counter that every invalidation and every clear advances, and for each tag (and for the
// clear) the generation at which it was last evicted. Together with a caller's read point
// (read_points.hpp) they tell whether a put would store rows read before a write that has
// already been evicted. Each function works inside the caller's transaction and returns
// LMDB's code (0 on success).
#include <lmdb.h>

#include <cstdint>
#include <span>
#include <string>

namespace zorva::cache::generations {

// The current generation; 0 in a store that was never evicted from.
int current(MDB_txn* txn, MDB_dbi meta, std::uint64_t& generation);

// Advances the generation and records it as the last eviction of each tag.
int evict_tags(MDB_txn* txn, MDB_dbi meta, std::span<const std::string> tags);
// Advances the generation and records it as the last eviction of every entry.
int evict_all(MDB_txn* txn, MDB_dbi meta);

// Whether any of the tags, or the whole store, was evicted after the read point.
int evicted_since(MDB_txn* txn, MDB_dbi meta, std::span<const std::string> tags, std::uint64_t read_point,
                  bool& evicted);

}  // namespace zorva::cache::generations
