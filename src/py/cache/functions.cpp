// The Python layer's read-through result cache: cache_init, cache_get,
// cache_put, cache_invalidate, cache_key, cache_stat and cache_clear.
//
// They run on the calling thread and keep the interpreter lock: each store
// operation is one short transaction on a memory-mapped file. Arguments are
// all converted before the slot is looked at, so a bad argument or value is
// reported as such even before cache_init.
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "cache/cache.hpp"
#include "py/bind/bind.hpp"
#include "py/cache/slot.hpp"
#include "py/frame/exceptions.hpp"
#include "py/frame/registry.hpp"
#include "py/rows/row_set.hpp"
#include "py/steps.hpp"
#include "py/values/query_params.hpp"
#include "py/values/values.hpp"
#include "workers/metrics.hpp"

namespace zorva::py {
namespace {

using value::DecodedValue;

// A RowSet's rows as they are; anything else iterated and converted item by
// item (a str gives its characters).
struct PutRows {
    std::vector<DecodedValue> rows;
    // Read inside a transaction: see make_row_set.
    bool uncommitted = false;
};

struct RowsConverter {
    // Only a RowSet can be marked uncommitted; rows from any other iterable leave the flag false,
    // so cache_put hands them to the store.
    PutRows operator()(PyObject* obj) const {
        if (is_row_set(obj)) return {row_set_rows(obj), row_set_uncommitted(obj)};
        Ref iterator = Ref::checked(PyObject_GetIter(obj));
        PutRows out;
        while (PyObject* next = PyIter_Next(iterator.get())) {
            // Owned before the conversion, so the item is released even when py_to_cached throws.
            const Ref item = Ref::steal(next);
            out.rows.push_back(py_to_cached(item.get()));
        }
        // PyIter_Next returns null both at the end and on failure; only the error indicator tells
        // them apart. Without this test, an iterator that raised halfway would have its partial
        // rows cached as a full result.
        if (PyErr_Occurred()) throw Raised{};
        return out;
    }
};
constexpr RowsConverter rows_of{};

constexpr IntConverter<std::size_t> size_mb{};

// A statement's parameter values, refused as the statement methods refuse
// them: a bytes or bytearray is no list of values, and taken as one it keyed
// the statement as if its byte values had been bound.
struct KeyParamsConverter {
    std::vector<DecodedValue> operator()(PyObject* obj) const {
        // Called for its refusal alone, so its result is dropped. It has to run before seq, which
        // would otherwise iterate the object.
        params_length(obj);
        return seq(decoded)(obj);
    }
};
constexpr KeyParamsConverter key_params{};

// The store under the read lock, for one operation.
class Store {
public:
    // The lock is taken before the pointer is tested, so cache_init cannot swap the store between
    // the test and the use. If the error is thrown, the already built lock_ member is destroyed
    // and the lock released.
    Store() : slot_(cache_slot()), lock_(slot_.lock) {
        if (!slot_.cache) raise_cache_error(kCacheNotInitialized);
    }
    // The reference is good only while this object lives, since the lock is what keeps cache_init
    // from replacing the store.
    const cache::Cache& operator*() const noexcept { return *slot_.cache; }
    const cache::Cache* operator->() const noexcept { return slot_.cache.get(); }

private:
    // Declared before lock_ because members initialise in declaration order and lock_ is built
    // from slot_.lock.
    CacheSlot& slot_;
    // Shared even for put, invalidate and clear: the lock guards which store the slot points to,
    // not the store's contents.
    std::shared_lock<std::shared_mutex> lock_;
};

// A Signature keeps only a view of its text, so the text must outlive it, as a literal does.
// Parsing waits for the first use. The converters passed to bind must follow the parameter order
// written here: their number is checked at run time, their order is not.
const Signature kInit{"cache_init(path, max_size_mb)"};
constexpr std::string_view kInitDoc =
    "Opens the process-wide result cache at `path` (creating the directory), with a\n"
    "map of `max_size_mb` MiB, or reopens it there. The previous store stays in use\n"
    "when the new one cannot be opened; a directory this process already has open\n"
    "cannot be opened a second time.";

void cache_init(PyObject*, const CallArgs& call) {
    auto [path, max_size_mb] = kInit.bind(call, cache_path, size_mb);
    // Opened before the slot is locked, so a failure leaves the slot as it was.
    auto opened = cache::Cache::open(path, max_size_mb);
    if (!opened) cache_err(opened.error());
    auto fresh = std::make_shared<const cache::Cache>(std::move(*opened));
    CacheSlot& slot = cache_slot();
    // Waits until every Store in use has gone, so no operation sees its store replaced midway.
    std::unique_lock lock(slot.lock);
    // From here fresh holds the previous store, or null on the first cache_init.
    slot.cache.swap(fresh);
    // The previous store closes here, flushed, if nothing else holds it.
    fresh.reset();
}

const Signature kGet{"cache_get(key)"};
constexpr std::string_view kGetDoc =
    "Returns the cached rows for `key` as a RowSet, or None on a miss.\n\n"
    "This is the single lookup point that counts cache hits and misses. The rows\n"
    "stay in their decoded form, ready for hydration.";

Ref cache_get(PyObject*, const CallArgs& call) {
    auto [key] = kGet.bind(call, text);
    std::optional<value::CachedEntry> entry;
    {
        // The block ends the read lock as soon as the entry has been moved out, so counting and
        // building the RowSet happen without it.
        const Store store;
        auto found = store->get(key);
        // A failed lookup leaves here and is counted neither as a hit nor as a miss.
        if (!found) cache_err(found.error());
        entry = std::move(*found);
    }
    if (!entry) {
        // The labelled counter is looked up once, on the first miss, and the reference is reused
        // after that.
        static workers::Counter& misses = workers::cache_requests_total().with({workers::outcome_miss});
        misses.inc();
        return Ref::borrow(Py_None);
    }
    static workers::Counter& hits = workers::cache_requests_total().with({workers::outcome_hit});
    hits.inc();
    return make_row_set(std::move(entry->rows));
}

const Signature kPut{"cache_put(key, tags, rows)"};
constexpr std::string_view kPutDoc =
    "Caches `rows` under `key`, tagged with `tags` (\"schema.table\" names) so that a\n"
    "write to any of those tables can evict the entry.\n\n"
    "`rows` is a RowSet, stored as it is, or any iterable of Python values, each\n"
    "converted as a query parameter would be.\n\n"
    "When a cache_get of `key` in this process missed and one of `tags` has been\n"
    "evicted (or the cache cleared) since, the rows may be older than the write\n"
    "that evicted it, and nothing is stored: for a read of up to 5 minutes,\n"
    "whatever the number of other misses. A miss that no put follows (its read\n"
    "failed) cannot be told from a read still under way, so for 5 minutes it\n"
    "holds back the key's puts where one of their tags was evicted since, and so\n"
    "does a cache_get that misses between a put and the next write. Past 65,536\n"
    "misses within those 5 minutes (reads failing through a database outage pile\n"
    "up so), the oldest stand for every key: then any key's put is held back\n"
    "where one of its tags was evicted since those misses, not only the key's\n"
    "own. The invalidation worker clears the cache when it reconnects after an\n"
    "outage, which evicts every tag, so after an outage the cache may store\n"
    "nothing for up to 5 minutes.\n\n"
    "Nor is anything stored for a RowSet read inside a transaction: it may hold\n"
    "writes that are rolled back, which no notification ever evicts. Nor when the\n"
    "cache is too full for the entry beside the room it keeps for evictions; none\n"
    "of these raises.";

void cache_put(PyObject*, const CallArgs& call) {
    // The rows are converted in full before the Store exists. Iterating them can run arbitrary
    // Python code, and if that code called cache_init while this thread held the read lock, it
    // would wait for that lock forever.
    auto [key, tags, rows] = kPut.bind(call, text, seq(text), rows_of);
    const Store store;
    if (rows.uncommitted) {
        // The rows are dropped without an error, but the store is still given the key.
        store->skip_put(key);
        return;
    }
    // Only an error result raises. A put that the store declines for the reasons in the docstring
    // returns to the caller like one that was stored.
    if (auto stored = store->put(key, std::move(rows.rows), std::move(tags)); !stored) cache_err(stored.error());
}

const Signature kInvalidate{"cache_invalidate(tags)"};
constexpr std::string_view kInvalidateDoc = "Evicts every entry tagged with any of `tags`.";

void cache_invalidate(PyObject*, const CallArgs& call) {
    auto [tags] = kInvalidate.bind(call, seq(text));
    const Store store;
    if (auto done = store->invalidate(tags); !done) cache_err(done.error());
}

const Signature kKey{"cache_key(sql, params)"};
constexpr std::string_view kKeyDoc =
    "Returns the cache key of a query: the SHA-256 of `sql` and of the bound\n"
    "parameter values, as 64 lower-case hex digits. This is the one place the key\n"
    "is derived; it needs no open cache.";

// Makes no Store, so it takes no lock and works before cache_init.
std::string cache_key(PyObject*, const CallArgs& call) {
    auto [sql, params] = kKey.bind(call, text, key_params);
    auto key = cache::cache_key(sql, params);
    if (!key) cache_err(key.error());
    // The key sits inside the result object, so without the move the return would copy the string.
    return std::move(*key);
}

const Signature kStat{"cache_stat()"};
constexpr std::string_view kStatDoc =
    "Reports the size of the cache as a dict: \"entry_count\", the number of entries,\n"
    "and \"used_bytes\", the bytes of the pages in use (for the status command).";

Ref cache_stat(PyObject*, const CallArgs& call) {
    // With no converters, bind only refuses arguments: cache_stat(1) raises "cache_stat() takes 0
    // positional arguments but 1 was given".
    kStat.bind(call);
    cache::CacheStat stat;
    {
        // The figures are copied out and the lock dropped before any Python object is created.
        const Store store;
        auto got = store->stat();
        if (!got) cache_err(got.error());
        stat = *got;
    }
    Ref dict = Ref::checked(PyDict_New());
    // The dict takes its own reference to the value, so the temporary may release its one at the
    // end of the statement. On failure check throws and dict releases the partly filled object.
    check(PyDict_SetItemString(dict.get(), "entry_count", to_python(stat.entry_count).get()));
    check(PyDict_SetItemString(dict.get(), "used_bytes", to_python(stat.used_bytes).get()));
    return dict;
}

const Signature kClear{"cache_clear()"};
constexpr std::string_view kClearDoc = "Evicts every entry (for the purge command).";

void cache_clear(PyObject*, const CallArgs& call) {
    kClear.bind(call);
    // The store stays open in the slot, so later calls find it empty rather than uninitialised.
    const Store store;
    if (auto done = store->clear(); !done) cache_err(done.error());
}

}  // namespace

// Returns 0 once all functions are added. The first add_function that throws ends the loop, and
// guard_status turns that into -1 with the Python exception set.
int register_cache(PyObject* module) {
    return guard_status([&] {
        // Static, so the table outlives this call and a pointer to one of its entries stays valid.
        static const Callable functions[] = {
            function<&cache_init>(kInit, kInitDoc),
            function<&cache_get>(kGet, kGetDoc),
            function<&cache_put>(kPut, kPutDoc),
            function<&cache_invalidate>(kInvalidate, kInvalidateDoc),
            function<&cache_key>(kKey, kKeyDoc),
            function<&cache_stat>(kStat, kStatDoc),
            function<&cache_clear>(kClear, kClearDoc),
        };
        for (const auto& fn : functions) add_function(module, fn);
    });
}

}  // namespace zorva::py
