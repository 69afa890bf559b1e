#include "cache/headroom.hpp"

#include <cstring>

namespace zorva::cache {
namespace {

// The share of the map kept free: an eighth, and a few pages more for small maps. An eviction
// copies at most a page per entry it deletes and a clear needs a page for every 512 it frees;
// evictions larger than that go in steps (see Cache::invalidate).
std::size_t reserve_pages(std::size_t map_pages) { return map_pages / 8 + 16; }

// The pages a put may take: its archive's, and a path through each tree it writes (the
// entries, the tag index for each tag, the main database and the freelist).
std::size_t pages_of_put(std::size_t bytes, std::size_t tags, std::size_t page) {
    return (bytes + page - 1) / page + 4 * (tags + 2);
}

constexpr MDB_dbi kFreelist = 0;  // LMDB's own database of free pages

// The pages on the freelist, whether or not a reader still holds them: the count at the head
// of each of its records. LMDB lets only a read transaction look at it.
int freelist_pages(MDB_env* env, std::size_t& pages) {
    pages = 0;
    MDB_txn* txn = nullptr;
    if (const int rc = mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn); rc != 0) return rc;
    MDB_cursor* cursor = nullptr;
    int rc = mdb_cursor_open(txn, kFreelist, &cursor);
    MDB_val key{};
    MDB_val data{};
    while (rc == 0 && (rc = mdb_cursor_get(cursor, &key, &data, MDB_NEXT)) == 0) {
        std::size_t count = 0;
        if (data.mv_size >= sizeof count) std::memcpy(&count, data.mv_data, sizeof count);
        pages += count;
    }
    if (cursor != nullptr) mdb_cursor_close(cursor);
    mdb_txn_abort(txn);
    return rc == MDB_NOTFOUND ? 0 : rc;
}

}  // namespace

int put_fits(MDB_env* env, std::size_t bytes, std::size_t tags, bool& fits) {
    MDB_envinfo info{};
    MDB_stat stat{};
    if (const int rc = mdb_env_info(env, &info); rc != 0) return rc;
    if (const int rc = mdb_env_stat(env, &stat); rc != 0) return rc;
    const std::size_t page = stat.ms_psize;
    const std::size_t map_pages = info.me_mapsize / page;
    const std::size_t file_pages = info.me_last_pgno + 1;
    const std::size_t beyond = map_pages > file_pages ? map_pages - file_pages : 0;
    const std::size_t wanted = reserve_pages(map_pages) + pages_of_put(bytes, tags, page);
    // Until the file has grown near the map's end, the pages past it are room enough.
    if (beyond >= wanted) {
        fits = true;
        return 0;
    }
    std::size_t freed = 0;
    if (const int rc = freelist_pages(env, freed); rc != 0) return rc;
    fits = beyond + freed >= wanted;
    return 0;
}

}  // namespace zorva::cache
