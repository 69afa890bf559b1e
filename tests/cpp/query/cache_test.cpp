// The compiled-query cache, observed through record identity.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/parse/parse.hpp"
#include "core/query/compile.hpp"
#include "core/query/query_cache.hpp"
#include "core/query/siphash.hpp"
#include "support/compile.hpp"

namespace zorva::query {
namespace {

// Built on first use and then shared by reference, so the tests do not compile against separate
// copies.
const schema::SchemaDescriptor& schema_a() {
    static const auto s = testing::golden_schema("select");
    return s;
}
const schema::SchemaDescriptor kEmpty;

// Every key in shard 0, still distinct per text.
std::uint64_t shard0_key(std::string_view text, bool flag, const QueryCache::SchemaDigest& schema) noexcept {
    // The shift clears the low four bits and drops the top four. Two texts could clash only if
    // their real keys differed in those top bits alone.
    return QueryCache::cache_key(text, flag, schema) << 4;
}
// With one key for everything, only the comparison of the stored entry with the query can tell two
// queries apart.
std::uint64_t one_key(std::string_view, bool, const QueryCache::SchemaDigest&) noexcept { return 42; }

// `schema_a` with one computed pointer more, whose expression depends on `n`.
schema::SchemaDescriptor with_computed(int n) {
    // The lists are copied out of the shared schema, so adding a pointer does not change schema_a.
    auto lists = static_cast<const schema::SchemaLists&>(schema_a());
    schema::SchemaLists copy = lists;
    copy.types.front().computed.push_back(
        schema::ComputedDescriptor{.name = "plus", .expression = ".age + " + std::to_string(n)});
    return *schema::SchemaDescriptor::make(std::move(copy));
}

// A failed compile is reported but not fatal and gives null, so callers that read through the
// record rely on valid queries.
CompiledQueryRef get(QueryCache& cache, std::string_view text, bool flag = false,
                     const schema::SchemaDescriptor& schema = schema_a()) {
    auto r = compile_cached(cache, text, schema, flag);
    EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().message());
    return r ? *r : nullptr;
}

TEST(SipHash13, MatchesReferenceValues) {
    // Reference: CPython's bytes hash with PYTHONHASHSEED=0 (SipHash-1-3, zero keys).
    EXPECT_EQ(siphash13("a"), 4644417185603328019ULL);
    EXPECT_EQ(siphash13("0123456789abcdefXYZ"), 2899885535711926331ULL);
    QueryCache::SchemaDigest digest{};
    // Distinct, mostly nonzero bytes make the result depend on the digest's content and order.
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 7);
    const std::string digest_bytes(reinterpret_cast<const char*>(digest.data()), digest.size());
    // The hashed bytes are the text, 0xff, one flag byte and the digest. 0xff does not occur in
    // UTF-8, so a text cannot run into the flag. The length 10 is 8 for the text plus 2, and is
    // needed because the flag byte here is NUL.
    EXPECT_EQ(QueryCache::cache_key("select 1", false, digest), siphash13(std::string("select 1\xff\x00", 10) + digest_bytes));
    EXPECT_EQ(QueryCache::cache_key("select 1", true, digest), siphash13(std::string("select 1\xff\x01", 10) + digest_bytes));
    SipHasher13 pieces;
    // Writing 19 single bytes must equal one write of them all. SipHash works on 8-byte words, so
    // this fills two words across calls and leaves a tail of three.
    for (char c : std::string_view("0123456789abcdefXYZ")) pieces.write(std::string_view(&c, 1));
    EXPECT_EQ(pieces.finish(), 2899885535711926331ULL);
}

TEST(QueryCache, SameTextGivesTheSameRecord) {
    QueryCache cache;
    auto first = get(cache, "select User { name }");
    EXPECT_EQ(get(cache, "select User { name }"), first);
    EXPECT_NE(get(cache, "select User { name } "), first);  // another text
}

TEST(QueryCache, FlagSeparatesEntries) {
    QueryCache cache;
    auto off = get(cache, "select User { name }", false);
    auto on = get(cache, "select User { name }", true);
    EXPECT_NE(off, on);
    EXPECT_EQ(get(cache, "select User { name }", false), off);
    EXPECT_EQ(get(cache, "select User { name }", true), on);
    EXPECT_EQ(cache.size(), 2u);
}

// "select 2" finds the key taken by another text, so it is compiled and replaces that entry.
// Asking for "select 1" again replaces it in turn, which is why the record is new, the SQL is
// equal and the size stays 1.
TEST(QueryCache, CollidingKeyIsAMissAndTheLaterInsertWins) {
    QueryCache cache(&one_key);
    auto first = get(cache, "select 1");
    auto second = get(cache, "select 2");
    EXPECT_NE(first, second);
    EXPECT_EQ(second->sql, get(cache, "select 2")->sql);
    EXPECT_EQ(get(cache, "select 2"), second);
    auto again = get(cache, "select 1");  // replaced: compiled again
    EXPECT_NE(again, first);
    EXPECT_EQ(again->sql, first->sql);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(QueryCache, FullShardEvictsItsLeastRecentlyUsedEntry) {
    QueryCache cache(&shard0_key);
    // Holding the records keeps their memory in use, so a recompiled query cannot land at an
    // evicted record's address and look like a hit.
    std::vector<CompiledQueryRef> held;
    for (int i = 1; i <= 64; ++i) held.push_back(get(cache, "select " + std::to_string(i)));
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_EQ(get(cache, "select 1"), held[0]);  // a hit refreshes "select 1"
    get(cache, "select 65");                     // evicts "select 2", now the oldest
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_EQ(get(cache, "select 1"), held[0]);
    EXPECT_EQ(get(cache, "select 3"), held[2]);
    // This lookup has to come last, because its miss stores "select 2" again and pushes out a
    // further entry.
    EXPECT_NE(get(cache, "select 2"), held[1]);
}

TEST(QueryCache, FailuresAreNeverStored) {
    QueryCache cache;
    // One text fails on its meaning and the other on its syntax. Each is compiled twice and must
    // give equal errors while the cache stays empty.
    for (const char* text : {"select Nosuch", "select User {"}) {
        auto a = compile_cached(cache, text, schema_a(), false);
        auto b = compile_cached(cache, text, schema_a(), false);
        ASSERT_FALSE(a);
        ASSERT_FALSE(b);
        EXPECT_EQ(a.error(), b.error());
    }
    auto syntax = compile_cached(cache, "select User {", schema_a(), false);
    EXPECT_EQ(syntax.error().kind(), error::VexlError::Kind::Syntax);
    EXPECT_TRUE(syntax.error().position().has_value());
    EXPECT_EQ(cache.size(), 0u);
}

TEST(QueryCache, EachSchemaContentHasItsOwnRecord) {
    // compile_with_config uses the process-wide cache, so entries left by other tests are removed
    // first.
    clear_query_cache();
    const auto plus_one = with_computed(1);
    const auto plus_two = with_computed(2);
    // A separate object with the same content, to show that lookups go by content and not by
    // address.
    const auto plus_two_again = with_computed(2);
    const char* text = "select User { plus }";
    auto one = compile_with_config(text, plus_one, false);
    auto two = compile_with_config(text, plus_two, false);
    ASSERT_TRUE(one && two);
    EXPECT_NE(*one, *two);
    EXPECT_NE((*one)->sql.find("+ 1)"), std::string::npos) << (*one)->sql;
    EXPECT_NE((*two)->sql.find("+ 2)"), std::string::npos) << (*two)->sql;
    // Both stay cached, and another schema object of the same content shares them.
    EXPECT_EQ(*compile_with_config(text, plus_one, false), *one);
    EXPECT_EQ(*compile_with_config(text, plus_two_again, false), *two);
    // The empty schema has no User type, so a query that compiles under the other schemas must not
    // be answered from their entries.
    EXPECT_FALSE(compile_with_config("select User { name }", kEmpty, false));

    clear_query_cache();
    EXPECT_EQ((*one)->sql.empty(), false);  // a held record stays readable
    auto fresh = compile_with_config(text, plus_one, false);
    ASSERT_TRUE(fresh);
    // The old record is still held by "one", so a different address proves a new compile.
    EXPECT_NE(*fresh, *one);
    EXPECT_EQ((*fresh)->sql, (*one)->sql);
}

// Text, flag and key are all equal here, so the schema is the one thing left to tell the entries
// apart. A lookup that ignored it would return the SQL of plus_one for plus_two.
TEST(QueryCache, CollidingKeysOfTwoSchemasAreMisses) {
    QueryCache cache(&one_key);
    const auto plus_one = with_computed(1);
    const auto plus_two = with_computed(2);
    auto one = compile_cached(cache, "select User { plus }", plus_one, false);
    auto two = compile_cached(cache, "select User { plus }", plus_two, false);
    ASSERT_TRUE(one && two);
    EXPECT_NE((*one)->sql, (*two)->sql);
    EXPECT_EQ(*compile_cached(cache, "select User { plus }", plus_two, false), *two);
    EXPECT_EQ(cache.size(), 1u);
}

// The semicolon belongs to the key, so "select 1;" and "select 1" have separate records with equal
// SQL. A later single compile of the script's exact text finds the script's record.
TEST(CompileScript, OneStatementIsCachedUnderTheScriptText) {
    clear_query_cache();
    auto plain = compile_with_config("select 1", schema_a(), false);
    auto script = compile_script("select 1;", schema_a(), false);
    ASSERT_TRUE(plain && script);
    ASSERT_EQ(script->size(), 1u);
    EXPECT_NE(script->front(), *plain);
    EXPECT_EQ(script->front()->sql, (*plain)->sql);
    EXPECT_EQ(*compile_with_config("select 1;", schema_a(), false), script->front());
}

TEST(CompileScript, EveryStatementInOrderOrTheFirstError) {
    auto three = compile_script("select 1; select User { name }; select 'x'", schema_a(), false);
    ASSERT_TRUE(three);
    ASSERT_EQ(three->size(), 3u);
    // Only the SQL is compared, as this test makes no claim that the statements of a longer script
    // share records with single queries.
    EXPECT_EQ((*three)[1]->sql, (*compile_with_config("select User { name }", schema_a(), false))->sql);

    auto failing = compile_script("select 1; select Nosuch; select 2", schema_a(), false);
    ASSERT_FALSE(failing);
    // The failing statement gives the same error as when it is compiled alone, and the good
    // statements around it are not returned.
    EXPECT_EQ(failing.error(), compile_with_config("select Nosuch", schema_a(), false).error());

    // A script without statements succeeds with an empty list, whether it is empty, blank or only
    // a comment.
    for (const char* empty : {"", "  \n", "# only a comment\n"}) {
        auto none = compile_script(empty, schema_a(), false);
        ASSERT_TRUE(none) << empty;
        EXPECT_TRUE(none->empty());
    }
    auto syntax = compile_script("select 1; select (", schema_a(), false);
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error().kind(), error::VexlError::Kind::Syntax);
}

TEST(QueryCache, ClearBeforeAnyUseDoesNothing) {
    QueryCache cache;
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
}

TEST(QueryCache, ThreadsShareEntriesAndEveryRecordIsAFreshCompile) {
    // More distinct texts than the cache holds, so entries are evicted while
    // other threads look them up.
    constexpr int kTexts = 1200;
    std::vector<std::string> texts;
    std::vector<std::string> expected;
    // The expected results are compiled directly, without the cache and before a thread starts, so
    // the threads only read them.
    for (int i = 0; i < kTexts; ++i) {
        texts.push_back(i % 2 ? "select " + std::to_string(i) : "select User { name } filter .age = " + std::to_string(i));
        auto stmt = parse::parse(texts.back());
        auto fresh = compile_ast(*stmt, schema_a(), false);
        ASSERT_TRUE(fresh);
        expected.push_back(fresh->sql + "|" + *fresh->shape_id);
    }
    QueryCache cache;
    // Threads only count mismatches and the main thread judges the total after joining, so a fault
    // gives one failure instead of thousands.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int pass = 0; pass < 2; ++pass) {
                for (int n = 0; n < kTexts; ++n) {
                    // Each thread starts 97 texts after the one before and wraps round, so thread
                    // 7 begins at 679 and at n = 600 is back at 79. Threads thus look up some
                    // texts while others insert or evict them.
                    const int i = (n + t * 97) % kTexts;
                    auto r = compile_cached(cache, texts[i], schema_a(), false);
                    if (!r || (*r)->sql + "|" + *(*r)->shape_id != expected[i]) ++mismatches;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
    // The size can be checked only against the upper bound, since which entries survive depends on
    // how the threads interleave.
    EXPECT_LE(cache.size(), QueryCache::shard_count * QueryCache::shard_capacity);
}

}  // namespace
}  // namespace zorva::query
