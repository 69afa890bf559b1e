/*
 * Keeps compiled queries in sharded least-recently-used lists, each with an index from key to list
 * node. A caller takes the schema's digest, hashes it with the text and flag into a key, tries
 * lookup, and on a miss compiles and calls insert with the same key. List and index change
 * together under the shard's lock, so each index entry points at a live node.
 */
#include "core/query/query_cache.hpp"

#include <atomic>
#include <utility>

#include "common/sha256.hpp"
#include "core/query/siphash.hpp"
#include "core/schema/schema_json.hpp"

namespace zorva::query {

std::uint64_t QueryCache::cache_key(std::string_view text, bool allow_user_specified_id,
                                    const SchemaDigest& schema) noexcept {
    SipHasher13 h;
    h.write(text);
    // The byte 0xFF never occurs in UTF-8, so it marks where such a text ends; the flag and digest
    // after it have fixed sizes.
    const char suffix[2] = {'\xff', allow_user_specified_id ? '\x01' : '\x00'};
    // The length is given because the flag byte may be zero, which would end a C string early.
    h.write(std::string_view(suffix, 2));
    h.write(std::string_view(reinterpret_cast<const char*>(schema.data()), schema.size()));
    return h.finish();
}

CompiledQueryRef QueryCache::lookup(std::uint64_t key, std::string_view text, bool allow_user_specified_id,
                                    const SchemaDigest& schema) {
    Shard& shard = shard_of(key);
    std::lock_guard held(shard.lock);
    auto it = shard.index.find(key);
    if (it == shard.index.end()) return nullptr;
    // Splicing relinks the node without copying it, so the iterator kept in the index stays valid.
    shard.entries.splice(shard.entries.begin(), shard.entries, it->second);
    const CacheEntry& entry = *it->second;
    // Two texts can share a 64-bit key. The loser gets a miss, and its later insert replaces the
    // entry, so a collision costs a recompile and never yields the wrong record.
    if (entry.text != text || entry.allow_user_specified_id != allow_user_specified_id || entry.schema != schema) {
        return nullptr;
    }
    return entry.record;
}

void QueryCache::insert(std::uint64_t key, std::string_view text, bool allow_user_specified_id,
                        const SchemaDigest& schema, CompiledQueryRef record) {
    Shard& shard = shard_of(key);
    // The entry is built before the lock is taken and whatever it displaces
    // is released after the lock is let go.
    Recency fresh;
    fresh.push_back(CacheEntry{key, std::string(text), allow_user_specified_id, schema, std::move(record)});
    Recency dropped;
    {
        std::lock_guard held(shard.lock);
        if (auto it = shard.index.find(key); it != shard.index.end()) {
            // Replacing a key leaves the entry count as it was, so a full shard evicts nothing
            // else here.
            dropped.splice(dropped.end(), shard.entries, it->second);
            shard.index.erase(it);
        } else if (shard.entries.size() >= shard_capacity) {
            // The list holds at least 64 entries on this branch, so stepping back from its end is
            // valid.
            auto last = std::prev(shard.entries.end());
            shard.index.erase(last->key);
            dropped.splice(dropped.end(), shard.entries, last);
        }
        shard.entries.splice(shard.entries.begin(), fresh, fresh.begin());
        shard.index.insert_or_assign(key, shard.entries.begin());
    }
}

void QueryCache::clear() {
    for (Shard& shard : shards_) {
        // Declared outside the locked block, so the entries are destroyed after the lock is
        // released.
        Recency dropped;
        {
            std::lock_guard held(shard.lock);
            dropped.swap(shard.entries);
            shard.index.clear();
        }
    }
}

// Shards are locked one after another, so with other threads inserting the sum may match no single
// moment.
std::size_t QueryCache::size() {
    std::size_t n = 0;
    for (Shard& shard : shards_) {
        std::lock_guard held(shard.lock);
        n += shard.entries.size();
    }
    return n;
}

namespace {
std::atomic<bool> created{false};
}

QueryCache& query_cache() {
    // Leaked on purpose: no destructor may run under a compile that is still
    // going when the process exits.
    static QueryCache* const cache = [] {
        auto* c = new QueryCache();
        // Set after construction; the release store pairs with the acquire load in
        // query_cache_created, so a thread that reads true also sees the finished construction.
        created.store(true, std::memory_order_release);
        return c;
    }();
    return *cache;
}

bool query_cache_created() noexcept { return created.load(std::memory_order_acquire); }

const QueryCache::SchemaDigest& schema_digest(const schema::SchemaDescriptor& schema) {
    // The digest covers the schema's JSON, so separate descriptors with equal JSON share cache
    // entries.
    return schema.content_digest.get_or_compute([&] { return sha256(schema::to_json(schema)); });
}

}  // namespace zorva::query
