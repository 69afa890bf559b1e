#include <gtest/gtest.h>

#include <lmdb.h>

#include <atomic>
#include <barrier>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "cache/read_points.hpp"
#include "common/sha256.hpp"
#include "store_fixture.hpp"

namespace {

using namespace zorva::cache_test;

TEST_F(CacheTest, OpeningCreatesTheDirectoryAndTheFormatVersion) {
    dir_ = root_ / "a" / "b" / "store";
    {
        const Cache c = open();
        EXPECT_TRUE(fs::is_directory(dir_));
        auto st = c.stat();
        ASSERT_TRUE(st.has_value());
        EXPECT_EQ(st->entry_count, 0u);
        EXPECT_GT(st->used_bytes, 0u);
        ASSERT_TRUE(c.put("k", rows_of({1, 2}), {"public.t"}).has_value());
    }
    with_raw(dir_, [](MDB_txn* txn, MDB_dbi entries, MDB_dbi tags, MDB_dbi meta) {
        EXPECT_EQ(raw_get(txn, meta, "format_version"), "5");
        EXPECT_EQ(count(txn, entries), 1u);
        EXPECT_EQ(raw_get(txn, tags, "public.t"), "k");
    });
    // Reopening keeps the entries.
    const Cache c = open();
    EXPECT_EQ(rows_at(c, "k"), "I64(1);I64(2);");
    EXPECT_EQ(c.stat()->entry_count, 1u);
}

TEST_F(CacheTest, AnotherFormatVersionEmptiesTheStore) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"4", false}, {"3", false}, {std::nullopt, false}, {"55", false}, {"", false}, {"5", true}};
    for (const auto& [version, kept] : cases) {
        SCOPED_TRACE(version.value_or("(absent)"));
        fs::remove_all(dir_);
        { ASSERT_TRUE(open().put("k", rows_of({1}), {"public.t"}).has_value()); }
        with_raw(dir_, [&](MDB_txn* txn, MDB_dbi, MDB_dbi, MDB_dbi meta) {
            MDB_val k{14, const_cast<char*>("format_version")};
            if (version) {
                raw_put(txn, meta, "format_version", *version);
            } else {
                ASSERT_EQ(mdb_del(txn, meta, &k, nullptr), 0);
            }
        });
        { EXPECT_EQ(rows_at(open(), "k").has_value(), kept); }
        with_raw(dir_, [&](MDB_txn* txn, MDB_dbi entries, MDB_dbi tags, MDB_dbi meta) {
            EXPECT_EQ(raw_get(txn, meta, "format_version"), "5");
            EXPECT_EQ(count(txn, entries), kept ? 1u : 0u);
            EXPECT_EQ(count(txn, tags), kept ? 1u : 0u);
        });
    }
}

TEST_F(CacheTest, PutThenGet) {
    const Cache c = open();
    auto miss = c.get("unknown");
    ASSERT_TRUE(miss.has_value());
    EXPECT_FALSE(miss->has_value());

    std::vector<DecodedValue> rows;
    rows.emplace_back(Composite{{I64{1}, Str{"a name longer than eight"}, Decimal{"1.50"}}});
    rows.emplace_back(Object{{{"k", Array{{Null{}, Bool{true}}}}}});
    const std::string want = debug_rows(rows);
    ASSERT_TRUE(c.put("key", std::move(rows), {"public.b", "public.a", "public.b"}).has_value());
    auto got = c.get("key");
    ASSERT_TRUE(got.has_value() && got->has_value());
    EXPECT_EQ(debug_rows((*got)->rows), want);
    EXPECT_EQ((*got)->tags, (std::vector<std::string>{"public.b", "public.a", "public.b"}));
}

TEST_F(CacheTest, ReplacingAnEntryKeepsItsOldTags) {
    const Cache c = open();
    ASSERT_TRUE(c.put("k", rows_of({1}), {"a"}).has_value());
    ASSERT_TRUE(c.put("k", rows_of({2}), {"b"}).has_value());
    EXPECT_EQ(rows_at(c, "k"), "I64(2);");
    ASSERT_TRUE(c.invalidate(std::vector<std::string>{"a"}).has_value());
    EXPECT_EQ(rows_at(c, "k"), std::nullopt);
}

TEST_F(CacheTest, Invalidate) {
    const Cache c = open();
    ASSERT_TRUE(c.put("k1", rows_of({1}), {"a", "b"}).has_value());
    ASSERT_TRUE(c.put("k2", rows_of({2}), {"b"}).has_value());
    ASSERT_TRUE(c.put("k3", rows_of({3}), {"c"}).has_value());

    ASSERT_TRUE(c.invalidate(std::vector<std::string>{"nobody"}).has_value());
    ASSERT_TRUE(c.invalidate(std::vector<std::string>{}).has_value());
    EXPECT_EQ(c.stat()->entry_count, 3u);

    // Both tags name k1: it goes once, and k2 with "b".
    ASSERT_TRUE(c.invalidate(std::vector<std::string>{"a", "b"}).has_value());
    EXPECT_EQ(rows_at(c, "k1"), std::nullopt);
    EXPECT_EQ(rows_at(c, "k2"), std::nullopt);
    EXPECT_EQ(rows_at(c, "k3"), "I64(3);");
    EXPECT_EQ(c.stat()->entry_count, 1u);
}

TEST_F(CacheTest, ClearEmptiesEntriesAndTheirTags) {
    const Cache c = open();
    ASSERT_TRUE(c.put("k1", rows_of({1}), {"a"}).has_value());
    ASSERT_TRUE(c.put("k2", rows_of({2}), {"b"}).has_value());
    ASSERT_TRUE(c.clear().has_value());
    EXPECT_EQ(c.stat()->entry_count, 0u);
    EXPECT_GT(c.stat()->used_bytes, 0u);
    EXPECT_EQ(rows_at(c, "k1"), std::nullopt);
    // The tag index went too: "a" no longer names k1.
    ASSERT_TRUE(c.put("k1", rows_of({3}), {"c"}).has_value());
    ASSERT_TRUE(c.invalidate(std::vector<std::string>{"a"}).has_value());
    EXPECT_EQ(rows_at(c, "k1"), "I64(3);");
}

// Entries of a few pages each fill a store as far as it takes them; once they are evicted, the
// store takes as many again. LMDB frees the evicted pages only for the second transaction after
// the eviction, and a put that found the map full there failed again at every call.
TEST_F(CacheTest, AStoreEmptiedWhenFullTakesEntriesAgain) {
    const std::vector<std::pair<const char*, std::function<void(const Cache&)>>> cases{
        {"clear", [](const Cache& c) { ASSERT_TRUE(c.clear().has_value()); }},
        {"invalidate", [](const Cache& c) { ASSERT_TRUE(c.invalidate(std::vector<std::string>{"all"}).has_value()); }},
    };
    for (const auto& [name, empty] : cases) {
        SCOPED_TRACE(name);
        const Cache c = open(1);
        const auto fill = [&] {
            std::size_t n = 0;
            for (;; ++n) {
                std::vector<DecodedValue> rows;
                rows.emplace_back(Str{std::string(10000, 'x')});
                const std::string key = fmt::format("k{}", n);
                const auto put = c.put(key, std::move(rows), {"all"});
                EXPECT_TRUE(put.has_value()) << put.error().display();
                if (!put || !rows_at(c, key)) return n;
            }
        };
        const std::size_t first = fill();
        ASSERT_GT(first, 20u);
        empty(c);
        EXPECT_EQ(c.stat()->entry_count, 0u);
        EXPECT_GT(fill(), first / 2);
    }
}

// More live threads than LMDB has reader slots (126), each reading once, one at a time as
// Python's threads do under the interpreter lock, and still alive when the last one reads.
TEST_F(CacheTest, ThreadsThatReadOnceDoNotKeepReaderSlots) {
    const Cache c = open();
    ASSERT_TRUE(c.put("k", rows_of({1}), {"t"}).has_value());
    constexpr std::ptrdiff_t kThreads = 200;
    std::mutex one_at_a_time;
    std::barrier all_read(kThreads);
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (std::ptrdiff_t i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            {
                const std::lock_guard lock(one_at_a_time);
                const auto got = c.get("k");
                if (!got || !*got) ++failed;
            }
            all_read.arrive_and_wait();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed.load(), 0);
}

// A reader misses, reads the database and puts what it read; a writer's eviction may come in
// between. Rows read before an eviction of one of their tags are not stored.
TEST_F(CacheTest, APutAfterAnEvictionOfItsTagsSinceTheMissStoresNothing) {
    struct Case {
        const char* name;
        std::function<void(const Cache&)> between;  // after the miss, before the put
        bool stored;
    };
    const auto evict = [](std::vector<std::string> tags) {
        return [tags](const Cache& c) { ASSERT_TRUE(c.invalidate(tags).has_value()); };
    };
    const std::vector<Case> cases = {
        {"nothing", [](const Cache&) {}, true},
        {"its tag", evict({"public.a"}), false},
        {"its other tag", evict({"x", "public.b"}), false},
        {"another tag", evict({"public.c"}), true},
        {"everything", [](const Cache& c) { ASSERT_TRUE(c.clear().has_value()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        const Cache store = open();
        ASSERT_TRUE(store.invalidate(std::vector<std::string>{"public.a", "public.c"}).has_value());
        EXPECT_EQ(rows_at(store, "k"), std::nullopt);
        c.between(store);
        ASSERT_TRUE(store.put("k", rows_of({1}), {"public.a", "public.b"}).has_value());
        EXPECT_EQ(rows_at(store, "k").has_value(), c.stored);
        // The next miss reads after the eviction: its rows are stored.
        if (!c.stored) {
            EXPECT_EQ(rows_at(store, "k"), std::nullopt);
            ASSERT_TRUE(store.put("k", rows_of({2}), {"public.a", "public.b"}).has_value());
            EXPECT_EQ(rows_at(store, "k"), "I64(2);");
        }
    }
}

// Two callers miss the same key, one on each side of an eviction: whichever puts first, the
// rows read before the eviction are never stored.
TEST_F(CacheTest, SeveralMissesOfOneKeyKeepTheOldestReadPoint) {
    for (const bool older_first : {true, false}) {
        SCOPED_TRACE(older_first);
        fs::remove_all(dir_);
        const Cache c = open();
        EXPECT_EQ(rows_at(c, "k"), std::nullopt);
        ASSERT_TRUE(c.invalidate(std::vector<std::string>{"t"}).has_value());
        EXPECT_EQ(rows_at(c, "k"), std::nullopt);
        ASSERT_TRUE(c.put("k", rows_of({older_first ? 1 : 2}), {"t"}).has_value());
        ASSERT_TRUE(c.put("k", rows_of({older_first ? 2 : 1}), {"t"}).has_value());
        EXPECT_NE(rows_at(c, "k"), "I64(1);");
    }
}

// The clock of the store's read times, which the tests below move on.
std::atomic<std::int64_t> clock_moved_ns{0};
ReadPoints::Clock::time_point moved_clock() {
    return ReadPoints::Clock::now() + std::chrono::nanoseconds(clock_moved_ns.load());
}
void move_clock(std::chrono::nanoseconds by) { clock_moved_ns += by.count(); }

// Misses of as many other keys as the store keeps, and more.
void miss_others(const Cache& c, std::string_view prefix) {
    for (std::size_t i = 0; i < ReadPoints::kMaxKept + 100; ++i) {
        ASSERT_FALSE(c.get(fmt::format("{}{}", prefix, i)).value().has_value());
    }
}

// A put is refused when one of its tags was evicted since its read began, for any read that
// lasts up to five minutes, whatever the number of other misses meanwhile, also when its own
// miss was forgotten and another caller missed the same key after the eviction.
TEST_F(CacheTest, AReadOfUpToFiveMinutesAcrossAnEvictionIsNotStored) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::function<void(const Cache&)> during;  // after the miss, before the put
        bool stored;
    };
    const auto evict = [](const Cache& c) { ASSERT_TRUE(c.invalidate(std::vector<std::string>{"public.a"}).has_value()); };
    const std::vector<Case> cases = {
        {"4 minutes", [&](const Cache& c) { move_clock(2min); evict(c); move_clock(2min); }, false},
        {"4 minutes, no eviction", [](const Cache&) { move_clock(4min); }, true},
        {"4 minutes, another tag evicted",
         [](const Cache& c) { move_clock(4min); ASSERT_TRUE(c.invalidate(std::vector<std::string>{"public.c"})); }, true},
        {"other misses, then an eviction", [&](const Cache& c) { miss_others(c, "o"); evict(c); }, false},
        {"an eviction, then other misses", [&](const Cache& c) { evict(c); move_clock(1min); miss_others(c, "o"); }, false},
        {"other misses, no eviction", [&](const Cache& c) { miss_others(c, "o"); }, true},
        // The first caller's miss is forgotten; a second caller misses the key after the
        // eviction, and the first caller puts.
        {"forgotten, evicted, missed again",
         [&](const Cache& c) {
             miss_others(c, "o");
             evict(c);
             ASSERT_FALSE(c.get("k").value().has_value());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        auto opened = Cache::open(dir_, 64, &moved_clock);
        ASSERT_TRUE(opened.has_value());
        const Cache& store = *opened;
        EXPECT_EQ(rows_at(store, "k"), std::nullopt);
        c.during(store);
        ASSERT_TRUE(store.put("k", rows_of({1}), {"public.a", "public.b"}).has_value());
        EXPECT_EQ(rows_at(store, "k").has_value(), c.stored);
    }
}

// What the guard costs: a miss that no put follows holds back its key's puts (and, forced out
// by the number of misses, every put) where one of their tags was evicted, until five minutes
// after it; then a fresh miss and its put store again. A put of a key nobody missed, with no
// eviction since, is stored meanwhile.
TEST_F(CacheTest, AMissWithoutAPutHoldsPutsBackForAReadsTimeOnly) {
    using namespace std::chrono_literals;
    for (const bool forgotten : {false, true}) {
        SCOPED_TRACE(forgotten);
        fs::remove_all(dir_);
        auto opened = Cache::open(dir_, 64, &moved_clock);
        ASSERT_TRUE(opened.has_value());
        const Cache& store = *opened;
        EXPECT_EQ(rows_at(store, "k"), std::nullopt);  // its read fails: no put
        if (forgotten) miss_others(store, "o");
        ASSERT_TRUE(store.invalidate(std::vector<std::string>{"public.a"}).has_value());
        move_clock(4min);
        EXPECT_EQ(rows_at(store, "k"), std::nullopt);
        ASSERT_TRUE(store.put("k", rows_of({1}), {"public.a"}).has_value());
        EXPECT_EQ(rows_at(store, "k"), std::nullopt);
        ASSERT_TRUE(store.put("fresh", rows_of({3}), {"public.b"}).has_value());
        EXPECT_EQ(rows_at(store, "fresh"), "I64(3);");
        move_clock(1min + 2s);
        EXPECT_EQ(rows_at(store, "k"), std::nullopt);
        ASSERT_TRUE(store.put("k", rows_of({2}), {"public.a"}).has_value());
        EXPECT_EQ(rows_at(store, "k"), "I64(2);");
    }
}

TEST_F(CacheTest, OneDirectoryIsOpenedOncePerProcess) {
    std::optional<Cache> first = open();
    ASSERT_TRUE(first->put("k", rows_of({1}), {}).has_value());
    fs::create_directory_symlink(dir_, root_ / "link");
    for (const fs::path& p : {dir_, root_ / "link", dir_ / "." }) {
        auto again = Cache::open(p, 64);
        ASSERT_FALSE(again.has_value()) << p;
        EXPECT_EQ(again.error().kind(), Error::Kind::AlreadyOpen);
        EXPECT_EQ(again.error().display(),
                  "environment already open in this program; close it to be able to open it again with different "
                  "options");
    }
    // The refused opens left the first handle working.
    EXPECT_EQ(rows_at(*first, "k"), "I64(1);");
    first.reset();
    EXPECT_EQ(rows_at(open(), "k"), "I64(1);");
}

TEST_F(CacheTest, DirectoryErrors) {
    const fs::path file = root_ / "file";
    { std::FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    for (const fs::path& p : {file, file / "below"}) {
        auto c = Cache::open(p, 64);
        ASSERT_FALSE(c.has_value()) << p;
        EXPECT_EQ(c.error().kind(), Error::Kind::Io);
        EXPECT_FALSE(c.error().display().empty());
    }
    auto huge = Cache::open(dir_, SIZE_MAX);
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error().kind(), Error::Kind::Settings);
}

TEST_F(CacheTest, ADamagedEntryIsAnErrorNotACrash) {
    { ASSERT_TRUE(open().put("k", rows_of({1, 2, 3}), {"t"}).has_value()); }
    const std::pair<std::string, std::string> damage[] = {
        {"short", std::string("\x01\x02\x03", 3)},
        {"junk", std::string(64, '\xAB')},
    };
    for (const auto& [key, bytes] : damage) {
        with_raw(dir_, [&](MDB_txn* txn, MDB_dbi entries, MDB_dbi, MDB_dbi) { raw_put(txn, entries, key, bytes); });
        const Cache c = open();
        auto got = c.get(key);
        ASSERT_FALSE(got.has_value()) << key;
        EXPECT_EQ(got.error().kind(), Error::Kind::Archive);
        EXPECT_EQ(got.error().display().rfind("invalid cache archive: ", 0), 0u) << got.error().display();
        // A new put over it heals the entry.
        ASSERT_TRUE(c.put(key, rows_of({9}), {}).has_value());
        EXPECT_EQ(rows_at(c, key), "I64(9);");
    }
}

TEST_F(CacheTest, ThreadsShareOneStore) {
    const Cache c = open();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&c, &failures, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string key = fmt::format("k{}-{}", t, i);
                const std::string tag = fmt::format("public.t{}", t);
                if (!c.put(key, rows_of({t, i}), {tag})) ++failures;
                auto got = c.get(key);
                if (!got || !*got || debug_rows((*got)->rows) != fmt::format("I64({});I64({});", t, i)) ++failures;
                if (i % 50 == 49) {
                    if (!c.invalidate(std::vector<std::string>{tag})) ++failures;
                    auto gone = c.get(key);
                    if (!gone || gone->has_value()) ++failures;
                }
                if (!c.stat()) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(c.stat()->entry_count, 0u);
}

TEST_F(CacheTest, TwoProcessesSeeEachOthersPutsAndEvictions) {
    const fs::path dir = dir_;
    fs::create_directories(dir);
    // The child opens its own handle; it is forked before this process opens
    // the directory.
    Child child([dir](int in, int out) {
        auto c = Cache::open(dir, 64);
        if (!c) return 10;
        const auto say = [out](char m) { return ::write(out, &m, 1) == 1; };
        if (!say('r') || receive_on(in) != 'g') return 11;
        auto k1 = c->get("k1");
        if (!k1 || !*k1 || debug_string((*k1)->rows.at(0)) != "Str(\"from the parent\")") return 12;
        std::vector<DecodedValue> rows;
        rows.emplace_back(Str{"from the child"});
        if (!c->put("k2", std::move(rows), {"public.b"})) return 13;
        if (!c->invalidate(std::vector<std::string>{"public.a"})) return 14;
        if (!say('d') || receive_on(in) != 'c') return 15;
        auto k2 = c->get("k2");
        if (!k2 || k2->has_value()) return 16;
        return 0;
    });
    const Cache c = open();
    ASSERT_EQ(child.receive(), 'r');
    std::vector<DecodedValue> rows;
    rows.emplace_back(Str{"from the parent"});
    ASSERT_TRUE(c.put("k1", std::move(rows), {"public.a"}).has_value());
    ASSERT_TRUE(child.send('g'));
    ASSERT_EQ(child.receive(), 'd');
    EXPECT_EQ(rows_at(c, "k1"), std::nullopt);
    EXPECT_EQ(rows_at(c, "k2"), "Str(\"from the child\");");
    ASSERT_TRUE(c.invalidate(std::vector<std::string>{"public.b"}).has_value());
    ASSERT_TRUE(child.send('c'));
    EXPECT_EQ(child.wait(), 0);
}

TEST(ReadPoints, TheOldestOutstandingMissUntilEveryOneHasPut) {
    using Clock = ReadPoints::Clock;
    const Clock::time_point t0{};
    ReadPoints points;
    EXPECT_EQ(points.take("k", t0), std::nullopt);
    points.missed("k", 7, t0);
    points.missed("k", 5, t0);
    points.missed("k", 9, t0);
    points.missed("other", 1, t0);
    EXPECT_EQ(points.size(), 4u);
    EXPECT_EQ(points.take("k", t0), 5u);
    EXPECT_EQ(points.take("k", t0), 5u);
    EXPECT_EQ(points.take("k", t0), 5u);
    EXPECT_EQ(points.take("k", t0), std::nullopt);
    EXPECT_EQ(points.size(), 1u);
    EXPECT_EQ(points.take("other", t0), 1u);
    EXPECT_EQ(points.size(), 0u);
}

// A read that failed leaves its miss without a put. Its read point holds the key's later puts
// back for as long as a read may last only, where it held every later put of the key back for
// good: each new miss kept it alive.
TEST(ReadPoints, AMissWithoutAPutIsForgottenAfterARead) {
    using namespace std::chrono_literals;
    using Clock = ReadPoints::Clock;
    const Clock::time_point t0{};
    ReadPoints points;
    points.missed("E", 1, t0);  // its read fails: no put
    for (auto t = 20s; t < ReadPoints::kKeepFor * 3; t += 20s) {
        const std::uint64_t generation = 2 + static_cast<std::uint64_t>(t / 20s);
        points.missed("E", generation, t0 + t);
        const auto point = points.take("E", t0 + t);
        ASSERT_TRUE(point.has_value());
        if (t < ReadPoints::kKeepFor) {
            EXPECT_EQ(*point, 1u) << t.count();  // within a read's time, the older miss may still put
        } else {
            EXPECT_EQ(*point, generation) << t.count();
        }
    }
    EXPECT_EQ(points.size(), 0u);
}

// Each miss's point stays with its key until its put, so that of two readers on either side of
// an eviction, neither stores what the first read, whichever puts first.
TEST(ReadPoints, APutNeverTakesAPointNewerThanAnOutstandingOne) {
    using Clock = ReadPoints::Clock;
    const Clock::time_point t0{};
    ReadPoints points;
    points.missed("k", 3, t0);
    points.missed("k", 4, t0);
    points.missed("k", 4, t0);
    EXPECT_EQ(points.take("k", t0), 3u);
    points.missed("k", 6, t0);
    EXPECT_EQ(points.take("k", t0), 3u);
    EXPECT_EQ(points.take("k", t0), 3u);
    EXPECT_EQ(points.take("k", t0), 3u);
    EXPECT_EQ(points.take("k", t0), std::nullopt);
    // A miss that read an older generation than a later one (its snapshot began first) lowers
    // what the later ones are checked against.
    points.missed("k", 8, t0);
    points.missed("k", 9, t0);
    points.missed("k", 7, t0);
    points.missed("k", 9, t0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(points.take("k", t0), 7u);
    EXPECT_EQ(points.take("k", t0), std::nullopt);
}

// The misses kept are bounded in number and in age; the oldest go first, a few at each miss,
// never all in one sweep of every key. One forced out by the number still counts, through the
// floor, for every put until its read's time is over.
TEST(ReadPoints, TheMissesKeptAreBoundedByNumberAndAge) {
    using namespace std::chrono_literals;
    using Clock = ReadPoints::Clock;
    const Clock::time_point t0{};
    ReadPoints points;
    const std::size_t past = ReadPoints::kMaxKept + 1000;
    for (std::size_t i = 0; i < past; ++i) points.missed(fmt::format("k{}", i), 10 + i, t0 + i * 1us);
    EXPECT_EQ(points.size(), ReadPoints::kMaxKept);
    // The 1,000 forced out: their oldest point, for their own keys and for any other.
    EXPECT_EQ(points.take("k0", t0), 10u);
    EXPECT_EQ(points.take("k999", t0), 10u);
    EXPECT_EQ(points.take("k1000", t0), 10u);
    EXPECT_EQ(points.take("never", t0 + ReadPoints::kKeepFor - 1s), 10u);
    EXPECT_EQ(points.size(), ReadPoints::kMaxKept - 1);
    // Once their read's time is over (to the second), neither.
    const auto later = t0 + past * 1us + ReadPoints::kKeepFor + 1s;
    EXPECT_EQ(points.take("never", later), std::nullopt);

    // Past their age, misses are forgotten as later misses come, whether or not their keys miss again.
    points.missed("late", 1, later);
    EXPECT_EQ(points.size(), 1u);
    EXPECT_EQ(points.take("k2000", later), std::nullopt);
    EXPECT_EQ(points.take("late", later), 1u);
    // Nor does a put take a point past its age before a later miss forgets it.
    points.missed("old", 4, later);
    EXPECT_EQ(points.take("old", later + ReadPoints::kKeepFor), std::nullopt);
}

// The floor keeps each forced-out point for its own second's worth of read time: an older
// point lapses before a newer one, and a miss forced out that has already been put leaves none.
TEST(ReadPoints, TheFloorLapsesSecondBySecond) {
    using namespace std::chrono_literals;
    using Clock = ReadPoints::Clock;
    const Clock::time_point t0{};
    ReadPoints points;
    points.missed("a", 1, t0);
    points.missed("done", 0, t0 + 50s);
    EXPECT_EQ(points.take("done", t0 + 50s), 0u);  // put: gone with its miss
    points.missed("b", 5, t0 + 100s);
    for (std::size_t i = 0; i < ReadPoints::kMaxKept; ++i) points.missed(fmt::format("k{}", i), 9, t0 + 100s);
    EXPECT_EQ(points.take("x", t0 + 100s), 1u);
    EXPECT_EQ(points.take("x", t0 + ReadPoints::kKeepFor + 1s), 5u);
    EXPECT_EQ(points.take("x", t0 + 100s + ReadPoints::kKeepFor + 1s), std::nullopt);
}

TEST(CacheKey, HashesTheSqlAndEachParametersArchive) {
    const std::vector<DecodedValue> none;
    ASSERT_TRUE(cache_key("SELECT 1", none).has_value());
    EXPECT_EQ(*cache_key("SELECT 1", none), "e004ebd5b5532a4b85984a62f8ad48a81aa3460c1ca07701f386135d72cdecf5");
    const std::vector<DecodedValue> null(1);
    EXPECT_EQ(*cache_key("SELECT 1", null), "1fe2243e080f49e6560151c0091d0f3c03212e10326cbd695531b97da71200bb");
    EXPECT_EQ(*cache_key("SELECT 1", null), zorva::sha256_hex(std::string("SELECT 1") + std::string(24, '\0')));
}

TEST(CacheKey, EqualValuesGiveEqualKeysAndAnyDifferenceChangesIt) {
    const auto key = [](std::vector<DecodedValue> params) { return *cache_key("SELECT $1", params); };
    const auto obj = [](bool swapped) {
        Object o;
        o.pairs.emplace_back(swapped ? "b" : "a", I64{1});
        o.pairs.emplace_back(swapped ? "a" : "b", I64{1});
        return DecodedValue{std::move(o)};
    };
    EXPECT_EQ(key({I64{1}, Str{"x"}, obj(false)}), key({I64{1}, Str{"x"}, obj(false)}));
    const std::pair<std::vector<DecodedValue>, std::vector<DecodedValue>> differ[] = {
        {{I64{1}}, {F64{1.0}}},
        {{Str{"1"}}, {Decimal{"1"}}},
        {{obj(false)}, {obj(true)}},
        {{Timestamp{5}}, {Timestamptz{5}}},
        {{Array{}}, {Composite{}}},
        {{Str{"a"}, Str{"b"}}, {Str{"b"}, Str{"a"}}},
        {{}, {Null{}}},
    };
    for (const auto& [a, b] : differ) EXPECT_NE(key(a), key(b)) << debug_rows(a) << " vs " << debug_rows(b);
    EXPECT_NE(*cache_key("SELECT 1", {}), *cache_key("SELECT 2", {}));
}

}  // namespace
