// The result cache filled to its map size: evictions and clears still
// succeed, whatever the shape of what filled it, and a reader slot left by a
// process killed while reading does not pin the store's pages.
#include <gtest/gtest.h>

#include <lmdb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "store_fixture.hpp"
#include "value/archive.hpp"

namespace {

using namespace zorva::cache_test;
using FullStore = CacheTest;

// What fills a store: entries of one text row of `row_bytes` bytes, each
// carrying `tags` tags ("all", then "t1.<i mod 3>", "t2.<i mod 4>", ...).
struct Shape {
    const char* name;
    std::size_t map_mb;
    std::size_t row_bytes;
    std::size_t tags;
    // Stop after this many entries, before the map is full, when not 0.
    std::size_t at_most = 0;
};

std::string key_of(std::size_t i) { return fmt::format("{:064}", i * 7919 % 1000003); }

std::vector<std::string> tags_of(const Shape& shape, std::size_t i) {
    std::vector<std::string> tags;
    for (std::size_t j = 0; j < shape.tags; ++j) tags.push_back(j == 0 ? "all" : fmt::format("t{}.{}", j, i % (j + 2)));
    return tags;
}

std::vector<DecodedValue> row_of(const Shape& shape) {
    std::vector<DecodedValue> rows;
    rows.emplace_back(Str{std::string(shape.row_bytes, 'x')});
    return rows;
}

// The tag whose eviction the test makes: it names a third of the entries,
// or all of them when they carry one tag.
std::string evicted_tag(const Shape& shape) { return shape.tags > 1 ? "t1.0" : "all"; }

bool carries(const Shape& shape, std::size_t i, const std::string& tag) {
    for (const auto& t : tags_of(shape, i)) {
        if (t == tag) return true;
    }
    return false;
}

// Puts through the store until a put fails or stores nothing; the number
// of entries stored.
std::size_t fill_through_the_store(const Cache& c, const Shape& shape) {
    for (std::size_t n = 0;; ++n) {
        if (shape.at_most != 0 && n == shape.at_most) return n;
        const std::string key = key_of(n);
        if (!c.put(key, row_of(shape), tags_of(shape, n))) return n;
        auto got = c.get(key);
        if (!got || !*got) return n;
    }
}

// Puts with plain LMDB, each in a transaction of its own as the store's puts
// are, until LMDB finds the map full: a store filled with no room left.
std::size_t fill_directly(const fs::path& dir, const Shape& shape) {
    const RawStore raw(dir, shape.map_mb);
    std::vector<std::uint8_t> archive;
    EXPECT_TRUE(zorva::value::archive_entry(CachedEntry{row_of(shape), tags_of(shape, 0)}, archive));
    for (std::size_t n = 0;; ++n) {
        if (shape.at_most != 0 && n == shape.at_most) return n;
        MDB_txn* txn = nullptr;
        if (const int rc = mdb_txn_begin(raw.env, nullptr, 0, &txn); rc != 0) {
            ADD_FAILURE() << mdb_strerror(rc);
            return n;
        }
        const std::string key = key_of(n);
        MDB_val k{key.size(), const_cast<char*>(key.data())};
        MDB_val v{archive.size(), archive.data()};
        int rc = mdb_put(txn, raw.entries, &k, &v, 0);
        for (const auto& tag : tags_of(shape, n)) {
            MDB_val t{tag.size(), const_cast<char*>(tag.data())};
            MDB_val member = k;
            if (rc == 0) rc = mdb_put(txn, raw.tags, &t, &member, MDB_NODUPDATA);
            if (rc == MDB_KEYEXIST) rc = 0;
        }
        if (rc != 0) {
            mdb_txn_abort(txn);
        } else {
            rc = mdb_txn_commit(txn);
        }
        if (rc != 0) {
            EXPECT_EQ(rc, MDB_MAP_FULL) << mdb_strerror(rc);
            return n;
        }
    }
}

// Every entry that carried the tag is gone; the count of those that did.
std::size_t none_served(const Cache& c, const Shape& shape, std::size_t n, const std::string& tag) {
    std::size_t carried = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!carries(shape, i, tag)) continue;
        ++carried;
        auto got = c.get(key_of(i));
        EXPECT_TRUE(got.has_value()) << got.error().display();
        if (got && *got) {
            ADD_FAILURE() << "entry " << i << " of the evicted tag " << tag << " is still served";
            return carried;
        }
    }
    return carried;
}

// The body of a process that begins a read of the store, says 'r', and ends the read when
// told 'q'. Plain LMDB: the set of directories this process has open, which the child
// inherits, holds the store.
std::function<int(int, int)> reading_in(const fs::path& dir) {
    return [dir](int in, int out) {
        MDB_env* env = nullptr;
        MDB_txn* txn = nullptr;
        if (mdb_env_create(&env) != 0 || mdb_env_set_maxdbs(env, 3) != 0 ||
            mdb_env_open(env, dir.c_str(), MDB_NOTLS, 0600) != 0 ||
            mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn) != 0) {
            return 1;
        }
        const char reading = 'r';
        if (::write(out, &reading, 1) != 1 || receive_on(in) != 'q') return 2;
        mdb_txn_abort(txn);
        mdb_env_close(env);
        return 0;
    };
}

const Shape kShapes[] = {
    {"tiny rows, one tag", 4, 20, 1},
    {"tiny rows, five tags", 4, 20, 5},
    {"short rows, two tags", 4, 200, 2},
    {"rows of a page or two, three tags", 4, 5000, 3},
    {"rows of many pages, one tag", 4, 100000, 1},
    {"rows of many pages, four tags", 4, 60000, 4},
    {"one entry of most of the map", 4, 3000000, 2, 1},
    {"a one-MiB map of short rows", 1, 200, 2},
    {"a sixteen-MiB map of short rows", 16, 300, 3},
    {"a few entries, not full", 4, 200, 2, 50},
};

TEST_F(FullStore, EvictionsAndClearsSucceedAndWhatTheyEvictIsNeverServedAgain) {
    for (const auto& shape : kShapes) {
        for (const bool directly : {false, true}) {
            SCOPED_TRACE(fmt::format("{}, filled {}", shape.name, directly ? "directly" : "through the store"));
            fs::remove_all(dir_);
            std::size_t n = 0;
            if (directly) {
                { (void)open(shape.map_mb); }  // the store's own databases and format version
                n = fill_directly(dir_, shape);
            }
            std::optional<Cache> c = open(shape.map_mb);
            if (!directly) n = fill_through_the_store(*c, shape);
            ASSERT_GT(n, 0u);

            const std::string tag = evicted_tag(shape);
            const auto evicted = c->invalidate(std::vector<std::string>{tag});
            ASSERT_TRUE(evicted.has_value()) << evicted.error().display();
            EXPECT_GT(none_served(*c, shape, n, tag), 0u);
            // Nor by the store opened again.
            c.reset();
            c = open(shape.map_mb);
            none_served(*c, shape, n, tag);

            const auto cleared = c->clear();
            ASSERT_TRUE(cleared.has_value()) << cleared.error().display();
            EXPECT_EQ(c->stat()->entry_count, 0u);
            EXPECT_EQ(rows_at(*c, key_of(0)), std::nullopt);
            // The emptied store takes entries again.
            ASSERT_TRUE(c->put("after", rows_of({1}), {"all"}).has_value());
            EXPECT_EQ(rows_at(*c, "after"), "I64(1);");
        }
    }
}

// A reader that began before the store filled (a process stopped in the middle of a read) holds
// every page freed since: no eviction can be written, not even a few records at a time. The
// store then counts as emptied, for every handle and every process, until a write finds room
// to empty it for real.
TEST_F(FullStore, AnEvictionThatCannotBeWrittenAtAllEmptiesTheStoreAllTheSame) {
    const Shape shape{"short rows, two tags", 4, 200, 2};
    { (void)open(shape.map_mb); }
    Child reader(reading_in(dir_));
    ASSERT_EQ(reader.receive(), 'r');
    const std::size_t n = fill_directly(dir_, shape);
    ASSERT_GT(n, 50u);

    std::optional<Cache> c = open(shape.map_mb);
    const auto evicted = c->invalidate(std::vector<std::string>{"t1.0"});
    ASSERT_TRUE(evicted.has_value()) << evicted.error().display();
    EXPECT_GT(none_served(*c, shape, n, "t1.0"), 0u);
    EXPECT_GT(none_served(*c, shape, n, "all"), 0u);  // nor anything else
    EXPECT_EQ(c->stat()->entry_count, 0u);
    c.reset();
    c = open(shape.map_mb);
    EXPECT_EQ(rows_at(*c, key_of(1)), std::nullopt);
    // While the reader holds the pages, a put stores nothing, and says nothing of it.
    ASSERT_TRUE(c->put("during", rows_of({1}), {"all"}).has_value());
    EXPECT_EQ(rows_at(*c, "during"), std::nullopt);
    ASSERT_TRUE(c->clear().has_value());

    ASSERT_TRUE(reader.send('q'));
    EXPECT_EQ(reader.wait(), 0);
    ASSERT_TRUE(c->put("after", rows_of({2}), {"all"}).has_value());
    EXPECT_EQ(rows_at(*c, "after"), "I64(2);");
    EXPECT_EQ(rows_at(*c, key_of(1)), std::nullopt);
    EXPECT_EQ(c->stat()->entry_count, 1u);
}

// A put that does not fit stores nothing, and the caller's read does not fail
// for it; the store keeps what it held.
TEST_F(FullStore, APutThatDoesNotFitStoresNothing) {
    const Cache c = open(1);
    ASSERT_TRUE(c.put("small", rows_of({1}), {"t"}).has_value());
    const auto before = c.stat();
    std::vector<DecodedValue> big;
    big.emplace_back(Bytes{std::vector<std::uint8_t>(2 << 20, 7)});
    ASSERT_TRUE(c.put("big", std::move(big), {"t", "u"}).has_value());
    EXPECT_EQ(rows_at(c, "big"), std::nullopt);
    EXPECT_EQ(rows_at(c, "small"), "I64(1);");
    EXPECT_EQ(c.stat()->entry_count, before->entry_count);
    ASSERT_TRUE(c.put("small2", rows_of({2}), {"u"}).has_value());
    EXPECT_EQ(rows_at(c, "small2"), "I64(2);");
}

// A process killed while it read leaves its reader slot behind, and LMDB
// keeps every page freed since that read began. Entries replaced in turn then
// filled the map after a few hundred puts.
TEST_F(FullStore, AReaderSlotLeftByAKilledProcessDoesNotPinTheStore) {
    for (const bool opened_before : {true, false}) {
        SCOPED_TRACE(opened_before ? "store open when the reader died" : "store opened after the reader died");
        fs::remove_all(dir_);
        { (void)open(4); }
        std::optional<Cache> c;
        if (opened_before) c = open(4);
        {
            Child reader(reading_in(dir_));
            ASSERT_EQ(reader.receive(), 'r');
        }  // killed here, in the middle of its read
        if (!c) c = open(4);
        for (int round = 0; round < 25; ++round) {
            for (int k = 0; k < 100; ++k) {
                std::vector<DecodedValue> rows;
                rows.emplace_back(Str{std::string(8000, static_cast<char>('a' + round % 26))});
                rows.emplace_back(I64{round});
                const std::string key = fmt::format("k{}", k);
                const auto put = c->put(key, std::move(rows), {fmt::format("t{}", k % 10)});
                ASSERT_TRUE(put.has_value()) << "round " << round << ": " << put.error().display();
                auto got = c->get(key);
                ASSERT_TRUE(got.has_value() && got->has_value()) << "round " << round << ", key " << k;
                ASSERT_EQ(debug_string((*got)->rows.at(1)), fmt::format("I64({})", round));
            }
        }
    }
}

}  // namespace
