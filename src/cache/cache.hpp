#pragma once
// The on-disk result cache: one LMDB environment in a directory, holding the
// archived rows of read queries under a key derived from their SQL and
// parameters, and an index from table tag to the keys of the entries that
// read the table, by which writes to a table evict entries.
//
// Databases of the environment:
//   "entries"  cache key -> archive of one CachedEntry
//   "tags"     tag ("schema.table") -> cache keys (sorted duplicates)
//   "meta"     "format_version" -> kFormatVersion; a store written under any
//              other version is emptied when it is opened; and the eviction
//              generations (generations.hpp)
//
// Beside them, the file "wipes" (wipes.hpp) says whether the whole store
// counts as evicted, for an eviction that found no page to write.
//
// Every operation is one LMDB transaction of its own (an eviction or a clear
// that does not fit the map, a few), so a Cache can be shared between threads
// and between processes opening the same directory. Writers are serialised by
// LMDB; readers never wait.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cache/error.hpp"
#include "value/cached_entry.hpp"
#include "value/decoded_value.hpp"

namespace zorva::cache {

// The version of the stored archive layout, and of the record layout of the rows
// it holds; changing either means changing this. 5: every object's record carries
// its type text in slot 0 again, where under 4 a record whose rows were all of its
// node's type left it out.
inline constexpr std::string_view kFormatVersion = "5";

struct CacheStat {
    std::uint64_t entry_count = 0;
    // Pages in use by all databases of the environment; free pages are not
    // counted.
    std::uint64_t used_bytes = 0;
};

class Cache {
public:
    // The clock that times the reads between a miss and its put; null: the steady clock.
    using Now = std::chrono::steady_clock::time_point (*)();

    // Creates the directory (and its parents) and opens or creates the store
    // with a map of `max_size_mb` MiB. A directory this process already has
    // open is refused (kAlreadyOpenMessage).
    static std::expected<Cache, Error> open(const std::filesystem::path& path, std::size_t max_size_mb,
                                            Now now = nullptr);

    // Dropping a Cache flushes the environment to disk and closes it. A
    // moved-from Cache may only be destroyed or assigned to.
    Cache(Cache&&) noexcept;
    Cache& operator=(Cache&&) noexcept;
    ~Cache();

    // The entry stored under `key`, or nothing. A damaged stored entry is an
    // Archive error. A miss records the store's eviction generation for the
    // key in this handle (read_points.hpp), for the put that follows it.
    std::expected<std::optional<value::CachedEntry>, Error> get(std::string_view key) const;
    // Stores the rows under `key` (replacing any entry there), tagged with
    // each tag. The tags of a replaced entry keep pointing at the key. When a
    // miss of the key was recorded and one of the tags (or the whole store)
    // has been evicted since, the rows may be older than the write that
    // evicted it: nothing is stored, and that is no error.
    // A store that has no room left for the entry besides what it keeps for evictions (see
    // headroom.hpp) stores nothing either, and that is no error either.
    std::expected<void, Error> put(std::string_view key, std::vector<value::DecodedValue> rows,
                                   std::vector<std::string> tags) const;
    // In place of the put that follows a miss of `key`, when the caller stores nothing: the
    // miss's read point is done with.
    void skip_put(std::string_view key) const;
    // Evicts every entry that carries any of the tags. The commit reaches the
    // disk before this returns: a lost eviction would serve stale rows again.
    // An eviction that does not fit the room left goes in steps, and one that
    // does not fit at all wipes the store (wipes.hpp): every entry counts as
    // gone from then on.
    std::expected<void, Error> invalidate(std::span<const std::string> tags) const;
    std::expected<CacheStat, Error> stat() const;
    // Evicts every entry; synchronised like invalidate(), and on a full store
    // done in steps or by a wipe as invalidate() is.
    std::expected<void, Error> clear() const;
    // Flushes every commit so far to disk.
    std::expected<void, Error> sync() const;

private:
    struct State;
    explicit Cache(std::unique_ptr<State> state) noexcept;

    std::unique_ptr<State> s_;
};

// The key of an SQL text and its parameters: the SHA-256 of the text's bytes
// followed by the archive of each parameter, as 64 lower-case hex digits.
// Values that differ in any stored detail give different keys.
std::expected<std::string, Error> cache_key(std::string_view sql, std::span<const value::DecodedValue> params);

}  // namespace zorva::cache
