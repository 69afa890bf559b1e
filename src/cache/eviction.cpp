/*
 * Deletes entries by tag, by key or in batches from the front of a database, inside a write
 * transaction that the caller ends. For an eviction by tag, the keys are collected from the tag
 * index, then the tags are dropped, the eviction is recorded and the entries go last. A failure
 * returns at once with the earlier deletions still pending, so only an abort undoes them.
 */
#include "cache/eviction.hpp"

#include <algorithm>

#include "cache/generations.hpp"
#include "cache/lmdb_txn.hpp"

namespace zorva::cache::eviction {

int tagged_keys(MDB_txn* txn, MDB_dbi tag_index, std::span<const std::string> tags, std::vector<std::string>& keys) {
    keys.clear();
    Cursor cursor;
    if (const int rc = cursor.open(txn, tag_index); rc != 0) return rc;
    for (const auto& tag : tags) {
        MDB_val k = as_val(tag);
        MDB_val v{};
        int rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_SET_KEY);
        while (rc == 0) {
            keys.emplace_back(as_view(v));
            rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_NEXT_DUP);
        }
        // MDB_NOTFOUND is the normal end, both for a tag without keys and after a tag's last key.
        if (rc != MDB_NOTFOUND) return rc;
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return 0;
}

int evict_tagged(MDB_txn* txn, MDB_dbi entries, MDB_dbi tag_index, MDB_dbi meta, std::span<const std::string> tags) {
    std::vector<std::string> keys;
    // Must come before the tags are deleted, since the index is what names the keys.
    if (const int rc = tagged_keys(txn, tag_index, tags, keys); rc != 0) return rc;
    for (const auto& tag : tags) {
        MDB_val k = as_val(tag);
        if (const int rc = mdb_del(txn, tag_index, &k, nullptr); rc != 0 && rc != MDB_NOTFOUND) return rc;
    }
    if (const int rc = generations::evict_tags(txn, meta, tags); rc != 0) return rc;
    return delete_entries(txn, entries, keys);
}

int delete_entries(MDB_txn* txn, MDB_dbi entries, std::span<const std::string> keys) {
    for (const auto& key : keys) {
        MDB_val k = as_val(key);
        if (const int rc = mdb_del(txn, entries, &k, nullptr); rc != 0 && rc != MDB_NOTFOUND) return rc;
    }
    return 0;
}

int delete_first(MDB_txn* txn, MDB_dbi dbi, std::size_t limit, bool& empty) {
    unsigned flags = 0;
    if (const int rc = mdb_dbi_flags(txn, dbi, &flags); rc != 0) return rc;
    // With sorted duplicates, MDB_NODUPDATA deletes a key's values together, so `limit` counts
    // keys, not values.
    const unsigned all_values = (flags & MDB_DUPSORT) != 0 ? MDB_NODUPDATA : 0;
    Cursor cursor;
    if (const int rc = cursor.open(txn, dbi); rc != 0) return rc;
    MDB_val k{};
    MDB_val v{};
    int rc = 0;
    for (std::size_t i = 0; i < limit && (rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_FIRST)) == 0; ++i) {
        if ((rc = mdb_cursor_del(cursor.get(), all_values)) != 0) return rc;
    }
    // With 5 keys and a limit of 5 the loop ends with rc 0; only this further read finds the
    // database empty.
    if (rc == 0) rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_FIRST);
    empty = rc == MDB_NOTFOUND;
    return empty ? 0 : rc;
}

}  // namespace zorva::cache::eviction
