#pragma once
// The process-wide compiled-query cache: 16 shards, each a least-recently-used
// map of 64 entries under its own lock, keyed by a 64-bit hash of the query text,
// the `allow_user_specified_id` flag and the schema's content digest. A process
// that holds several schemas (tests, tenants, a migration tool) gets each text
// compiled against each of them; an entry matches only its own text, flag and
// digest, whatever its key.
//
// The locked sections only look up, reorder, insert, evict and clear; parsing,
// compiling and SQL writing happen outside any lock, and records dropped from a
// shard are released after its lock is let go.
#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/query/compiled_query.hpp"

namespace zorva::schema {
struct SchemaDescriptor;
}

namespace zorva::query {

class QueryCache {
public:
    static constexpr std::size_t shard_count = 16;
    static constexpr std::size_t shard_capacity = 64;

    using SchemaDigest = std::array<std::uint8_t, 32>;
    using KeyFn = std::uint64_t (*)(std::string_view text, bool allow_user_specified_id,
                                    const SchemaDigest& schema) noexcept;

    // SipHash-1-3 with both keys zero over the text, the byte 0xFF, the flag
    // byte (1 or 0) and the 32 bytes of the schema's digest.
    static std::uint64_t cache_key(std::string_view text, bool allow_user_specified_id,
                                   const SchemaDigest& schema) noexcept;

    explicit QueryCache(KeyFn key_fn = &cache_key) : key_fn_(key_fn) {}
    QueryCache(const QueryCache&) = delete;
    QueryCache& operator=(const QueryCache&) = delete;

    std::uint64_t key(std::string_view text, bool allow_user_specified_id, const SchemaDigest& schema) const noexcept {
        return key_fn_(text, allow_user_specified_id, schema);
    }

    // The record stored for exactly this text, flag and schema; a present key
    // becomes the shard's most recent entry either way.
    CompiledQueryRef lookup(std::uint64_t key, std::string_view text, bool allow_user_specified_id,
                            const SchemaDigest& schema);

    // Stores `record` under `key`, replacing whatever the key held and evicting
    // the shard's least recently used entry when it is full.
    void insert(std::uint64_t key, std::string_view text, bool allow_user_specified_id, const SchemaDigest& schema,
                CompiledQueryRef record);

    // Empties every shard in turn; records callers hold stay valid.
    void clear();

    // Entries in all shards (for tests and the benchmark).
    std::size_t size();

private:
    struct CacheEntry {
        std::uint64_t key;
        std::string text;
        bool allow_user_specified_id;
        SchemaDigest schema;
        CompiledQueryRef record;
    };
    using Recency = std::list<CacheEntry>;  // most recent first
    struct Shard {
        std::mutex lock;
        Recency entries;
        std::unordered_map<std::uint64_t, Recency::iterator> index;
    };

    Shard& shard_of(std::uint64_t key) noexcept { return shards_[key & (shard_count - 1)]; }

    KeyFn key_fn_;
    std::array<Shard, shard_count> shards_;
};

// The one cache of the process, created on first use and never destroyed: a
// thread may still be compiling while the interpreter shuts down.
QueryCache& query_cache();

// Whether the process cache has been created yet.
bool query_cache_created() noexcept;

// The schema's content digest, worked out on the schema's first compile and
// kept with it.
const QueryCache::SchemaDigest& schema_digest(const schema::SchemaDescriptor& schema);

}  // namespace zorva::query
