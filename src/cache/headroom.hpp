#pragma once
// The room a store keeps for its evictions. LMDB never writes a page in place: deleting an
// entry copies the pages on its path, and every commit records the pages it freed, so a store
// filled to its map size can evict nothing. Puts therefore leave a share of the map free,
// enough for an eviction of a few hundred entries and for a clear of the whole store; a put
// that would eat into it stores nothing.
#include <lmdb.h>

#include <cstddef>

namespace zorva::cache {

// Whether a put of an archive of `bytes` bytes with `tags` tags leaves the room. Sets `fits`;
// returns LMDB's code (0 on success).
int put_fits(MDB_env* env, std::size_t bytes, std::size_t tags, bool& fits);

}  // namespace zorva::cache
