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

#include "cache/eviction.hpp"
#include "cache/generations.hpp"
#include "cache/headroom.hpp"
#include "cache/lmdb_txn.hpp"
#include "cache/read_points.hpp"
#include "cache/wipes.hpp"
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
// The records deleted by one commit of a deletion made in steps, at first.
constexpr std::size_t kStepRecords = 64;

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
    std::optional<Wipes> wipes;
    ReadPoints read_points;
    Cache::Now clock = nullptr;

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

    ReadPoints::Clock::time_point now() const { return clock != nullptr ? clock() : ReadPoints::Clock::now(); }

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

    // What can be done for a write that found the map full: the reader slots of processes that
    // died while they read are given back (each holds every page freed since its read began),
    // and the pages freed by the last commit are made free.
    void make_room() const {
        int dead = 0;
        (void)mdb_reader_check(env, &dead);
        (void)release_freed_pages();
    }

    // Commits and then forces the commit to disk; LMDB's code.
    int commit_synced(Txn& txn) const {
        if (const int rc = txn.commit(); rc != 0) return rc;
        return mdb_env_sync(env, 1);
    }

    int evict_at_once(std::span<const std::string> evicted) const {
        Txn txn;
        int rc = txn.begin(env, 0);
        if (rc == 0) rc = eviction::evict_tagged(txn.get(), entries, tags, meta, evicted);
        return rc == 0 ? commit_synced(txn) : rc;
    }

    // Empties the store in one transaction, and records that every wipe made before it is
    // cleared.
    int clear_at_once() const {
        Txn txn;
        int rc = txn.begin(env, 0);
        if (rc != 0) return rc;
        const std::uint64_t wiped = wipes->made();
        rc = drop_all(txn.get());
        if (rc == 0) rc = generations::evict_all(txn.get(), meta);
        if (rc == 0) rc = commit_synced(txn);
        if (rc == 0) wipes->cleared(wiped);
        return rc;
    }

    // Runs `step(txn, limit, done)` in write transactions of their own, each committed, until
    // one reports it is done; each step deletes at most `limit` records. A step that does not
    // fit the map is tried again with half the records, and the steps grow again as they fit:
    // what the earlier steps freed comes free two commits later. LMDB's code of a step that
    // fails otherwise, or does not fit with one record.
    template <class Step>
    int in_steps(Step step) const {
        std::size_t limit = kStepRecords;
        for (;;) {
            Txn txn;
            bool done = false;
            int rc = txn.begin(env, 0);
            if (rc == 0) rc = step(txn.get(), limit, done);
            if (rc == 0) rc = txn.commit();
            if (rc == 0 && done) return 0;
            if (rc == 0) {
                limit = std::min(limit * 2, kStepRecords);
            } else if (rc != MDB_MAP_FULL || limit == 1) {
                return rc;
            } else {
                limit /= 2;
            }
        }
    }

    // An eviction too large for the room left: the entries it evicts are deleted a few at a
    // time first (an entry missing early does no harm), and the eviction then has only the
    // tags left to remove.
    int evict_in_steps(std::span<const std::string> evicted) const {
        std::vector<std::string> keys;
        {
            Txn txn;
            int rc = txn.begin(env, MDB_RDONLY);
            if (rc == 0) rc = eviction::tagged_keys(txn.get(), tags, evicted, keys);
            if (rc != 0) return rc;
        }
        std::size_t deleted = 0;
        const int rc = in_steps([&](MDB_txn* txn, std::size_t limit, bool& done) {
            const std::size_t n = std::min(limit, keys.size() - deleted);
            const int drc = eviction::delete_entries(txn, entries, std::span(keys).subspan(deleted, n));
            if (drc == 0) deleted += n;
            done = deleted == keys.size();
            return drc;
        });
        return rc == 0 ? with_room([&] { return evict_at_once(evicted); }) : rc;
    }

    // The whole store emptied a few records at a time, and then once more at once, which
    // records the clear; for a store too full to empty it in one transaction.
    int clear_in_steps() const {
        for (const MDB_dbi dbi : {entries, tags}) {
            const int rc = in_steps(
                [&](MDB_txn* txn, std::size_t limit, bool& done) { return eviction::delete_first(txn, dbi, limit, done); });
            if (rc != 0) return rc;
        }
        return with_room([&] { return clear_at_once(); });
    }

    // Runs `write` (returning LMDB's code) and, should it find the map full, makes room and runs
    // it again.
    template <class Write>
    int with_room(Write write) const {
        int rc = write();
        if (rc != MDB_MAP_FULL) return rc;
        make_room();
        return write();
    }

    // The last resort when not even a deletion a few records at a time fits: every entry
    // counts as gone from now on, whatever became of the deletion. The next write with room
    // empties the store for real.
    void wipe() const { wipes->wipe(); }

    // Before a write to a wiped store: empties it for real; MDB_MAP_FULL when it cannot yet.
    int unwipe() const {
        if (!wipes->pending()) return 0;
        return with_room([&] { return clear_in_steps(); });
    }
};

Cache::Cache(std::unique_ptr<State> state) noexcept : s_(std::move(state)) {}
Cache::Cache(Cache&&) noexcept = default;
Cache& Cache::operator=(Cache&&) noexcept = default;
Cache::~Cache() = default;

std::expected<Cache, Error> Cache::open(const std::filesystem::path& path, std::size_t max_size_mb, Now now) {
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
    s->clock = now;

    auto wipes = Wipes::open(path);
    if (!wipes) return std::unexpected(Error::io(wipes.error()));
    s->wipes.emplace(std::move(*wipes));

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
    // A process killed while it read left its reader slot behind, and with it every page freed
    // since: the store would fill and never come free.
    int dead = 0;
    if (const int rc = mdb_reader_check(s->env, &dead); rc != 0) return lmdb_error(rc);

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
    const bool emptied = rc == MDB_NOTFOUND || as_view(stored) != kFormatVersion;
    const std::uint64_t wiped = s->wipes->made();
    if (emptied) {
        // Entries of another layout cannot be read: start afresh.
        if (const int drc = s->drop_all(txn.get()); drc != 0) return lmdb_error(drc);
        MDB_val version = as_val(kFormatVersion);
        if (const int prc = mdb_put(txn.get(), s->meta, &key, &version, 0); prc != 0) return lmdb_error(prc);
    }
    if (const int crc = txn.commit(); crc != 0) return lmdb_error(crc);
    if (emptied && mdb_env_sync(s->env, 1) == 0) s->wipes->cleared(wiped);
    return Cache(std::move(s));
}

std::expected<std::optional<value::CachedEntry>, Error> Cache::get(std::string_view key) const {
    thread_local std::vector<std::uint8_t> buffer;
    // Looked at before the read begins: see Wipes::pending.
    const bool wiped = s_->wipes->pending();
    {
        Txn txn;
        if (const int rc = txn.begin(s_->env, MDB_RDONLY); rc != 0) return lmdb_error(rc);
        MDB_val k = as_val(key);
        MDB_val v{};
        int rc = mdb_get(txn.get(), s_->entries, &k, &v);
        if (rc == 0 && wiped) rc = MDB_NOTFOUND;
        if (rc == MDB_NOTFOUND) {
            // The caller reads the database next; its put is checked against what is evicted
            // from now on.
            std::uint64_t generation = 0;
            if (const int grc = generations::current(txn.get(), s_->meta, generation); grc != 0) {
                return lmdb_error(grc);
            }
            s_->read_points.missed(key, generation, s_->now());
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
    const std::optional<std::uint64_t> read_point = s_->read_points.take(key, s_->now());
    // Archive before the transaction, so the writer lock is held only for
    // the puts themselves.
    const value::CachedEntry entry{std::move(rows), std::move(tags)};
    if (auto ok = value::archive_entry(entry, buffer); !ok) {
        return std::unexpected(Error::archive(std::move(ok.error())));
    }
    // A store too full for this entry and the evictions to come stores nothing, and that is
    // no failure: the caller's read went well.
    int rc = s_->unwipe();
    bool fits = false;
    if (rc == 0) rc = put_fits(s_->env, buffer.size() + key.size(), entry.tags.size(), fits);
    if (rc == 0 && !fits) rc = MDB_MAP_FULL;
    const auto attempt = [&]() -> int {
        Txn txn;
        MDB_val k = as_val(key);
        MDB_val data = as_val(buffer);
        int arc = txn.begin(s_->env, 0);
        // Rows read before an eviction of one of their tags are older than the write that
        // caused it: they are not stored (and the put is no failure). Checked in the write
        // transaction, which evictions wait for.
        bool stale = false;
        if (arc == 0 && read_point) arc = generations::evicted_since(txn.get(), s_->meta, entry.tags, *read_point, stale);
        if (arc != 0 || stale) return arc;
        arc = mdb_put(txn.get(), s_->entries, &k, &data, 0);
        for (std::size_t i = 0; arc == 0 && i < entry.tags.size(); ++i) {
            MDB_val tag = as_val(entry.tags[i]);
            MDB_val member = as_val(key);
            arc = mdb_put(txn.get(), s_->tags, &tag, &member, MDB_NODUPDATA);
            if (arc == MDB_KEYEXIST) arc = 0;  // the pair is there already
        }
        return arc == 0 ? txn.commit() : arc;
    };
    if (rc == 0) rc = s_->with_room(attempt);
    trim(buffer);
    if (rc != 0 && rc != MDB_MAP_FULL) return lmdb_error(rc);
    return {};
}

void Cache::skip_put(std::string_view key) const { (void)s_->read_points.take(key, s_->now()); }

std::expected<void, Error> Cache::invalidate(std::span<const std::string> tags) const {
    // A wiped store holds nothing that can be served; emptying it for real evicts these too.
    if (s_->wipes->pending()) {
        const int rc = s_->unwipe();
        if (rc != 0 && rc != MDB_MAP_FULL) return lmdb_error(rc);
        return {};
    }
    int rc = s_->with_room([&] { return s_->evict_at_once(tags); });
    if (rc == MDB_MAP_FULL) rc = s_->evict_in_steps(tags);
    if (rc == MDB_MAP_FULL) {
        s_->wipe();
        rc = 0;
    }
    if (rc != 0) return lmdb_error(rc);
    return {};
}

std::expected<CacheStat, Error> Cache::stat() const {
    const bool wiped = s_->wipes->pending();
    Txn txn;
    if (const int rc = txn.begin(s_->env, MDB_RDONLY); rc != 0) return lmdb_error(rc);
    CacheStat out;
    for (const MDB_dbi dbi : {s_->main, s_->entries, s_->tags, s_->meta}) {
        MDB_stat st{};
        if (const int rc = mdb_stat(txn.get(), dbi, &st); rc != 0) return lmdb_error(rc);
        out.used_bytes += static_cast<std::uint64_t>(st.ms_branch_pages + st.ms_leaf_pages + st.ms_overflow_pages) *
                          st.ms_psize;
        if (dbi == s_->entries && !wiped) out.entry_count = st.ms_entries;
    }
    return out;
}

std::expected<void, Error> Cache::clear() const {
    // A wiped store is as good as cleared already; it is emptied for real when it can be.
    if (s_->wipes->pending()) {
        const int rc = s_->unwipe();
        if (rc != 0 && rc != MDB_MAP_FULL) return lmdb_error(rc);
        return {};
    }
    int rc = s_->with_room([&] { return s_->clear_at_once(); });
    if (rc == MDB_MAP_FULL) rc = s_->clear_in_steps();
    if (rc == MDB_MAP_FULL) {
        s_->wipe();
        rc = 0;
    }
    if (rc != 0) return lmdb_error(rc);
    return {};
}

std::expected<void, Error> Cache::sync() const {
    if (const int rc = mdb_env_sync(s_->env, 1); rc != 0) return lmdb_error(rc);
    return {};
}

}  // namespace zorva::cache
