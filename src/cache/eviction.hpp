#pragma once
// The deletions of the store's evictions and clears, each inside the caller's write
// transaction; each returns LMDB's code (0 on success).
#include <lmdb.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace zorva::cache::eviction {

// The keys that any of the tags name in the tag index, each once, sorted.
int tagged_keys(MDB_txn* txn, MDB_dbi tag_index, std::span<const std::string> tags, std::vector<std::string>& keys);

// Removes the tags, with every entry one of them names, and records their eviction.
int evict_tagged(MDB_txn* txn, MDB_dbi entries, MDB_dbi tag_index, MDB_dbi meta, std::span<const std::string> tags);

// Deletes the entries under the keys; keys without one are passed over.
int delete_entries(MDB_txn* txn, MDB_dbi entries, std::span<const std::string> keys);

// Deletes the first `limit` keys of `dbi`, with all their values; `empty` tells whether it
// holds none any more.
int delete_first(MDB_txn* txn, MDB_dbi dbi, std::size_t limit, bool& empty);

}  // namespace zorva::cache::eviction
