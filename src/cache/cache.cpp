#include "cache/cache.hpp"

#include <lmdb.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "cache/generations.hpp"
#include "cache/read_points.hpp"
#include "value/archive.hpp"

namespace zorva::cache {

namespace {

constexpr const char* kEntriesDb = "entries";
constexpr const char* kTagsDb = "tags";
constexpr const char* kMetaDb = "meta";
constexpr std::string_view kFormatVersionKey = "format_version";
// Entries hold query results, so the files are the owner's alone.
constexpr mdb_mode_t kFileMode = 0600;
// A per-thread archive buffer larger than this is given back after use.
constexpr std::size_t kKeepBuffer = std::size_t{4} << 20;

// The directories this process has open, by device and inode, so that a
// second path to the same directory is refused as well.
struct DirId {
    dev_t dev;
    ino_t ino;
    auto operator<=>(const DirId&) const = default;
};

std::mutex& open_mutex() {
    static std::mutex m;
    return m;
}
std::set<DirId>& open_dirs() {
    static std::set<DirId> dirs;
    return dirs;
}

bool claim_dir(DirId id) {
    std::lock_guard lock(open_mutex());
    return open_dirs().insert(id).second;
}
void release_dir(DirId id) {
    std::lock_guard lock(open_mutex());
    open_dirs().erase(id);
}

MDB_val as_val(std::string_view s) noexcept { return MDB_val{s.size(), const_cast<char*>(s.data())}; }
MDB_val as_val(const std::vector<std::uint8_t>& b) noexcept {
    return MDB_val{b.size(), const_cast<std::uint8_t*>(b.data())};
}
std::string_view as_view(const MDB_val& v) noexcept { return {static_cast<const char*>(v.mv_data), v.mv_size}; }

// A transaction that is abandoned unless committed.
class Txn {
public:
    Txn() = default;
    Txn(const Txn&) = delete;
    Txn& operator=(const Txn&) = delete;
    ~Txn() {
        if (txn_ != nullptr) mdb_txn_abort(txn_);
    }

    int begin(MDB_env* env, unsigned flags) { return mdb_txn_begin(env, nullptr, flags, &txn_); }
    MDB_txn* get() const noexcept { return txn_; }
    // LMDB frees the transaction whether or not the commit succeeds.
    int commit() noexcept { return mdb_txn_commit(std::exchange(txn_, nullptr)); }

private:
    MDB_txn* txn_ = nullptr;
};

class Cursor {
public:
    explicit Cursor(MDB_cursor* c) noexcept : c_(c) {}
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor() { mdb_cursor_close(c_); }
    MDB_cursor* get() const noexcept { return c_; }

private:
    MDB_cursor* c_;
};

std::unexpected<Error> lmdb_error(int rc) { return std::unexpected(Error::lmdb(rc)); }

// The archive buffers are reused by each thread; one that grew for a very
// large entry is given back rather than kept for the thread's life.
void trim(std::vector<std::uint8_t>& buffer) {
    if (buffer.capacity() > kKeepBuffer) std::vector<std::uint8_t>().swap(buffer);
}

}  // namespace

struct Cache::State {
    MDB_env* env = nullptr;
    bool env_open = false;
    MDB_dbi main = 0;
    MDB_dbi entries = 0;
    MDB_dbi tags = 0;
    MDB_dbi meta = 0;
    DirId dir{};
    ReadPoints read_points;

    explicit State(DirId id) : dir(id) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (env != nullptr) {
            // The store runs without a flush per commit; this is where the
            // data reaches the disk. Nothing can be done about a failure here.
            if (env_open) (void)mdb_env_sync(env, 1);
            mdb_env_close(env);
        }
        release_dir(dir);
    }

    // Empties the entries and their tag index inside `txn`.
    int drop_all(MDB_txn* txn) const {
        if (const int rc = mdb_drop(txn, entries, 0); rc != 0) return rc;
        return mdb_drop(txn, tags, 0);
    }

    // LMDB gives a transaction only the pages freed by commits before the last one (a reader
    // may still hold the last one's predecessor). Right after an eviction or a clear freed the
    // pages of a full map, a put finds none, fails and commits nothing, and so does every put
    // after it: the freed pages never came free. One small commit makes them free for the next
    // transaction. LMDB's code.
    int release_freed_pages() const {
        Txn txn;
        if (const int rc = txn.begin(env, 0); rc != 0) return rc;
        MDB_val key = as_val(kFormatVersionKey);
        MDB_val version = as_val(kFormatVersion);
        if (const int rc = mdb_put(txn.get(), meta, &key, &version, 0); rc != 0) return rc;
        return txn.commit();
    }

    // Commits and then forces the commit to disk.
    std::expected<void, Error> commit_synced(Txn& txn) const {
        if (const int rc = txn.commit(); rc != 0) return lmdb_error(rc);
        if (const int rc = mdb_env_sync(env, 1); rc != 0) return lmdb_error(rc);
        return {};
    }
};

Cache::Cache(std::unique_ptr<State> state) noexcept : s_(std::move(state)) {}
Cache::Cache(Cache&&) noexcept = default;
Cache& Cache::operator=(Cache&&) noexcept = default;
Cache::~Cache() = default;

std::expected<Cache, Error> Cache::open(const std::filesystem::path& path, std::size_t max_size_mb) {
    if (max_size_mb > (SIZE_MAX >> 20)) {
        return std::unexpected(Error::settings(fmt::format("a cache of {} MiB does not fit in memory", max_size_mb)));
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return std::unexpected(Error::io(ec));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(Error::io(std::error_code(errno, std::generic_category())));
    if (!S_ISDIR(st.st_mode)) return std::unexpected(Error::io(std::make_error_code(std::errc::not_a_directory)));

    const DirId id{st.st_dev, st.st_ino};
    if (!claim_dir(id)) return std::unexpected(Error::already_open());
    // From here on the state owns the claim and the environment.
    auto s = std::make_unique<State>(id);

    if (const int rc = mdb_env_create(&s->env); rc != 0) {
        s->env = nullptr;
        return lmdb_error(rc);
    }
    if (const int rc = mdb_env_set_mapsize(s->env, max_size_mb << 20); rc != 0) return lmdb_error(rc);
    if (const int rc = mdb_env_set_maxdbs(s->env, 3); rc != 0) return lmdb_error(rc);
    // A reader slot per read transaction rather than per thread: a thread that ever read kept
    // its slot while it lived, and the 127th such thread could not read at all.
    if (const int rc = mdb_env_open(s->env, path.c_str(), MDB_NOSYNC | MDB_NOTLS, kFileMode); rc != 0) {
        return lmdb_error(rc);
    }
    s->env_open = true;

    // One write transaction creates the databases and checks the format
    // version; a failure anywhere leaves the store as it was.
    Txn txn;
    if (const int rc = txn.begin(s->env, 0); rc != 0) return lmdb_error(rc);
    if (const int rc = mdb_dbi_open(txn.get(), nullptr, 0, &s->main); rc != 0) return lmdb_error(rc);
    if (const int rc = mdb_dbi_open(txn.get(), kEntriesDb, MDB_CREATE, &s->entries); rc != 0) {
        return lmdb_error(rc);
    }
    if (const int rc = mdb_dbi_open(txn.get(), kTagsDb, MDB_CREATE | MDB_DUPSORT, &s->tags); rc != 0) {
        return lmdb_error(rc);
    }
    if (const int rc = mdb_dbi_open(txn.get(), kMetaDb, MDB_CREATE, &s->meta); rc != 0) return lmdb_error(rc);

    MDB_val key = as_val(kFormatVersionKey);
    MDB_val stored{};
    const int rc = mdb_get(txn.get(), s->meta, &key, &stored);
    if (rc != 0 && rc != MDB_NOTFOUND) return lmdb_error(rc);
    if (rc == MDB_NOTFOUND || as_view(stored) != kFormatVersion) {
        // Entries of another layout cannot be read: start afresh.
        if (const int drc = s->drop_all(txn.get()); drc != 0) return lmdb_error(drc);
        MDB_val version = as_val(kFormatVersion);
        if (const int prc = mdb_put(txn.get(), s->meta, &key, &version, 0); prc != 0) return lmdb_error(prc);
    }
    if (const int crc = txn.commit(); crc != 0) return lmdb_error(crc);
    return Cache(std::move(s));
}

std::expected<std::optional<value::CachedEntry>, Error> Cache::get(std::string_view key) const {
    thread_local std::vector<std::uint8_t> buffer;
    {
        Txn txn;
        if (const int rc = txn.begin(s_->env, MDB_RDONLY); rc != 0) return lmdb_error(rc);
        MDB_val k = as_val(key);
        MDB_val v{};
        const int rc = mdb_get(txn.get(), s_->entries, &k, &v);
        if (rc == MDB_NOTFOUND) {
            // The caller reads the database next; its put is checked against what is evicted
            // from now on.
            std::uint64_t generation = 0;
            if (const int grc = generations::current(txn.get(), s_->meta, generation); grc != 0) {
                return lmdb_error(grc);
            }
            s_->read_points.missed(key, generation);
            return std::optional<value::CachedEntry>{};
        }
        if (rc != 0) return lmdb_error(rc);
        // Copy out so the read transaction ends before the rebuild.
        const auto* bytes = static_cast<const std::uint8_t*>(v.mv_data);
        buffer.assign(bytes, bytes + v.mv_size);
    }
    auto entry = value::read_entry(buffer);
    trim(buffer);
    if (!entry) return std::unexpected(Error::archive(std::move(entry.error())));
    return std::optional<value::CachedEntry>(std::move(*entry));
}

std::expected<void, Error> Cache::put(std::string_view key, std::vector<value::DecodedValue> rows,
                                      std::vector<std::string> tags) const {
    thread_local std::vector<std::uint8_t> buffer;
    const std::optional<std::uint64_t> read_point = s_->read_points.take(key);
    // Archive before the transaction, so the writer lock is held only for
    // the puts themselves.
    const value::CachedEntry entry{std::move(rows), std::move(tags)};
    if (auto ok = value::archive_entry(entry, buffer); !ok) {
        return std::unexpected(Error::archive(std::move(ok.error())));
    }
    const auto attempt = [&]() -> int {
        Txn txn;
        MDB_val k = as_val(key);
        MDB_val data = as_val(buffer);
        int rc = txn.begin(s_->env, 0);
        // Rows read before an eviction of one of their tags are older than the write that
        // caused it: they are not stored (and the put is no failure). Checked in the write
        // transaction, which evictions wait for.
        bool stale = false;
        if (rc == 0 && read_point) rc = generations::evicted_since(txn.get(), s_->meta, entry.tags, *read_point, stale);
        if (rc != 0 || stale) return rc;
        rc = mdb_put(txn.get(), s_->entries, &k, &data, 0);
        for (std::size_t i = 0; rc == 0 && i < entry.tags.size(); ++i) {
            MDB_val tag = as_val(entry.tags[i]);
            MDB_val member = as_val(key);
            rc = mdb_put(txn.get(), s_->tags, &tag, &member, MDB_NODUPDATA);
            if (rc == MDB_KEYEXIST) rc = 0;  // the pair is there already
        }
        return rc == 0 ? txn.commit() : rc;
    };
    int rc = attempt();
    if (rc == MDB_MAP_FULL && s_->release_freed_pages() == 0) rc = attempt();
    trim(buffer);
    if (rc != 0) return lmdb_error(rc);
    return {};
}

namespace {

// Removes the tags, and every entry that carries one of them, inside `txn`; LMDB's code.
int evict_tagged(MDB_txn* txn, MDB_dbi entries, MDB_dbi tag_index, MDB_dbi meta, std::span<const std::string> tags) {
    std::vector<std::string> keys;
    {
        MDB_cursor* raw = nullptr;
        if (const int rc = mdb_cursor_open(txn, tag_index, &raw); rc != 0) return rc;
        const Cursor cursor(raw);
        for (const auto& tag : tags) {
            MDB_val k = as_val(tag);
            MDB_val v{};
            int rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_SET_KEY);
            while (rc == 0) {
                keys.emplace_back(as_view(v));
                rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_NEXT_DUP);
            }
            if (rc != MDB_NOTFOUND) return rc;
        }
    }
    for (const auto& tag : tags) {
        MDB_val k = as_val(tag);
        if (const int rc = mdb_del(txn, tag_index, &k, nullptr); rc != 0 && rc != MDB_NOTFOUND) return rc;
    }
    if (const int rc = generations::evict_tags(txn, meta, tags); rc != 0) return rc;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const auto& key : keys) {
        MDB_val k = as_val(key);
        if (const int rc = mdb_del(txn, entries, &k, nullptr); rc != 0 && rc != MDB_NOTFOUND) return rc;
    }
    return 0;
}

}  // namespace

std::expected<void, Error> Cache::invalidate(std::span<const std::string> tags) const {
    {
        Txn txn;
        int rc = txn.begin(s_->env, 0);
        if (rc == 0) rc = evict_tagged(txn.get(), s_->entries, s_->tags, s_->meta, tags);
        if (rc == 0) {
            auto committed = s_->commit_synced(txn);
            if (committed || committed.error().lmdb_code() != MDB_MAP_FULL) return committed;
        } else if (rc != MDB_MAP_FULL) {
            return lmdb_error(rc);
        }
    }
    // Deleting needs fresh pages, which a store filled to its map size may
    // not have; the entries would then stay and be served stale. Emptying
    // the whole store frees its pages instead.
    return clear();
}

std::expected<CacheStat, Error> Cache::stat() const {
    Txn txn;
    if (const int rc = txn.begin(s_->env, MDB_RDONLY); rc != 0) return lmdb_error(rc);
    CacheStat out;
    for (const MDB_dbi dbi : {s_->main, s_->entries, s_->tags, s_->meta}) {
        MDB_stat st{};
        if (const int rc = mdb_stat(txn.get(), dbi, &st); rc != 0) return lmdb_error(rc);
        out.used_bytes += static_cast<std::uint64_t>(st.ms_branch_pages + st.ms_leaf_pages + st.ms_overflow_pages) *
                          st.ms_psize;
        if (dbi == s_->entries) out.entry_count = st.ms_entries;
    }
    return out;
}

std::expected<void, Error> Cache::clear() const {
    Txn txn;
    if (const int rc = txn.begin(s_->env, 0); rc != 0) return lmdb_error(rc);
    if (const int rc = s_->drop_all(txn.get()); rc != 0) return lmdb_error(rc);
    if (const int rc = generations::evict_all(txn.get(), s_->meta); rc != 0) return lmdb_error(rc);
    return s_->commit_synced(txn);
}

std::expected<void, Error> Cache::sync() const {
    if (const int rc = mdb_env_sync(s_->env, 1); rc != 0) return lmdb_error(rc);
    return {};
}

}  // namespace zorva::cache
