/*
 * Keeps an eviction counter in the meta database and stamps tags, or the store as a whole, with
 * its value when they are evicted. Both kinds of eviction advance the counter before stamping, in
 * the caller's transaction, so counter and stamps commit or vanish together. A later check
 * compares the stamps with a generation that the caller read earlier.
 */
#include "cache/generations.hpp"

#include <array>
#include <string_view>

#include "cache/lmdb_txn.hpp"

namespace zorva::cache::generations {
namespace {

constexpr std::string_view kGenerationKey = "generation";
constexpr std::string_view kClearedKey = "cleared";
// Before a tag, so that no tag's key meets the store's own keys.
constexpr std::string_view kEvictedPrefix = "evicted:";

// Eight bytes, most significant first.
std::array<unsigned char, 8> encode(std::uint64_t value) {
    std::array<unsigned char, 8> out{};
    // Fills from the last byte back: 258 is 0x0102, so out[7] becomes 2, out[6] becomes 1 and the
    // rest stay 0.
    for (int i = 7; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<unsigned char>(value & 0xff);
        value >>= 8;
    }
    return out;
}

// 0 when absent, or when the stored value is not eight bytes.
int read(MDB_txn* txn, MDB_dbi meta, std::string_view key, std::uint64_t& value) {
    value = 0;
    MDB_val k = as_val(key);
    MDB_val v{};
    const int rc = mdb_get(txn, meta, &k, &v);
    if (rc == MDB_NOTFOUND) return 0;
    if (rc != 0) return rc;
    if (v.mv_size != 8) return 0;
    const auto* bytes = static_cast<const unsigned char*>(v.mv_data);
    for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
    return 0;
}

int write(MDB_txn* txn, MDB_dbi meta, std::string_view key, std::uint64_t value) {
    auto bytes = encode(value);
    MDB_val k = as_val(key);
    MDB_val v{bytes.size(), bytes.data()};
    // Without flags the put replaces the earlier value, so a tag keeps just its latest eviction.
    return mdb_put(txn, meta, &k, &v, 0);
}

std::string evicted_key(std::string_view tag) {
    std::string key(kEvictedPrefix);
    key += tag;
    return key;
}

}  // namespace

int current(MDB_txn* txn, MDB_dbi meta, std::uint64_t& generation) { return read(txn, meta, kGenerationKey, generation); }

// The next generation, written as the current one.
int advance(MDB_txn* txn, MDB_dbi meta, std::uint64_t& generation) {
    if (const int rc = current(txn, meta, generation); rc != 0) return rc;
    ++generation;
    return write(txn, meta, kGenerationKey, generation);
}

int evict_tags(MDB_txn* txn, MDB_dbi meta, std::span<const std::string> tags) {
    std::uint64_t generation = 0;
    // The tags of one call share one generation: if the counter stood at 7, each is stamped 8.
    if (const int rc = advance(txn, meta, generation); rc != 0) return rc;
    for (const auto& tag : tags) {
        if (const int rc = write(txn, meta, evicted_key(tag), generation); rc != 0) return rc;
    }
    return 0;
}

int evict_all(MDB_txn* txn, MDB_dbi meta) {
    std::uint64_t generation = 0;
    if (const int rc = advance(txn, meta, generation); rc != 0) return rc;
    return write(txn, meta, kClearedKey, generation);
}

int evicted_since(MDB_txn* txn, MDB_dbi meta, std::span<const std::string> tags, std::uint64_t read_point,
                  bool& evicted) {
    evicted = false;
    std::uint64_t at = 0;
    // Checked first because this stamp counts against a put whatever its tags, even with none.
    if (const int rc = read(txn, meta, kClearedKey, at); rc != 0) return rc;
    // Strictly greater: with a read point of 7, a stamp of 7 was already there when the point was
    // taken, while 8 came later. A missing stamp reads as 0 and so never exceeds a read point.
    if (at > read_point) {
        evicted = true;
        return 0;
    }
    for (const auto& tag : tags) {
        if (const int rc = read(txn, meta, evicted_key(tag), at); rc != 0) return rc;
        if (at > read_point) {
            evicted = true;
            return 0;
        }
    }
    return 0;
}

}  // namespace zorva::cache::generations
