/*
 * Pins the contents of the function table that registry() returns and the way lookup() picks rows
 * from it. Rows are turned into strings such as "std::find(str, str)", so the tests compare
 * readable lists and sets, and a mismatch prints the rows concerned. Some tests fix exact totals,
 * positions and overload order, while others check rules on every row, so adding, moving or
 * reclassifying a row usually means updating several expectations together. The last test differs
 * from the rest: it needs a process in which nothing has touched the table yet, and so runs its
 * threads in a child.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <latch>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/stdlib/registry.hpp"

namespace {

using namespace zorva::stdlib;
using ImplKind = FnImpl::Kind;

std::string qualified(const FnDescriptor& d) { return std::string(d.namespace_) + "::" + std::string(d.name); }

// "name(type, type)" with the parameter types in their query-language spelling.
std::string registry_signature(const FnDescriptor& d) {
    // Parameter names, defaults and the return type are left out, so two overloads that differ
    // only there would get the same string. A row without parameters gives "crypto::gen_salt()".
    std::string out = qualified(d) + "(";
    for (std::size_t i = 0; i < d.params.size(); ++i) {
        if (i > 0) out += ", ";
        out += d.params[i].type.vexl_name();
    }
    return out + ")";
}

// Keeps the order and any repeats of the input, so a test that compares the result also checks the
// order in which lookup() returned the overloads.
std::vector<std::string> signatures(const std::vector<const FnDescriptor*>& found) {
    std::vector<std::string> out;
    for (const auto* d : found) out.push_back(registry_signature(*d));
    return out;
}

// The set drops table order and would merge equal signatures. RulesEveryRowKeeps checks that
// signatures are unique, which is why the size of the result can be read as a number of rows. The
// predicate is a plain function pointer, so a lambda passed here must not capture anything.
std::set<std::string> signatures_where(bool (*pred)(const FnDescriptor&)) {
    std::set<std::string> out;
    for (const auto& d : registry()) {
        if (pred(d)) out.insert(registry_signature(d));
    }
    return out;
}

TEST(Registry, CountsByNamespaceAndImplementation) {
    // The field order is the order of the numbers in the expected table: {251, 61, 127, 12, 45, 6}
    // reads as 251 rows, made up of 61 functions, 127 templates, 12 operators, 45 helpers and 6
    // intrinsics.
    struct Counts {
        int total = 0, function = 0, templ = 0, op = 0, helper = 0, intrinsic = 0;
        // Lets EXPECT_EQ compare whole maps of Counts, field by field.
        bool operator==(const Counts&) const = default;
    };
    std::map<std::string, Counts> got;
    for (const auto& d : registry()) {
        // The first row of a namespace creates its entry with all counts at zero. The map
        // therefore holds exactly the namespaces that have rows, and one missing from the expected
        // table fails the comparison.
        auto& c = got[std::string(d.namespace_)];
        ++c.total;
        // Each row adds to the total and to one column, so the five columns of a namespace must
        // add up to its total. There is no default branch: a kind without a case here would raise
        // only the total.
        switch (d.implementation.kind) {
            case ImplKind::Function: ++c.function; break;
            case ImplKind::Template: ++c.templ; break;
            case ImplKind::Operator: ++c.op; break;
            case ImplKind::Helper: ++c.helper; break;
            case ImplKind::TranspilerIntrinsic: ++c.intrinsic; break;
        }
    }
    // std: str_pad_start, str_pad_end (two each) and str_repeat cast their count to int4,
    // which makes them templates (75 -> 70 functions, 113 -> 118 templates); math: ceil
    // and floor of int64 are the argument itself (36 -> 34 functions, 7 -> 9 templates).
    // std: sum over int64, str_len, sign of int64, len of str and bytes, uuid_extract_version,
    // json_array_length and bytes_get_bit cast their result to the declared int64 (70 -> 62
    // functions, 118 -> 126 templates); sys: get_current_database casts its name to text
    // (1 -> 0 functions, 2 -> 3 templates). std: array_replace gives no value for a missing
    // element (62 -> 61 functions, 126 -> 127 templates); math: abs of int64 casts its argument
    // to int8 (34 -> 33 functions, 9 -> 10 templates).
    const std::map<std::string, Counts> want{
        {"std", {251, 61, 127, 12, 45, 6}}, {"enc", {2, 0, 0, 0, 2, 0}},      {"math", {43, 33, 10, 0, 0, 0}},
        {"cal", {20, 0, 10, 0, 10, 0}},     {"sys", {3, 0, 3, 0, 0, 0}},       {"pgvector", {4, 0, 4, 0, 0, 0}},
        {"crypto", {8, 6, 2, 0, 0, 0}},     {"postgis", {622, 349, 237, 36, 0, 0}},
    };
    EXPECT_EQ(got, want);
    // The grand totals are summed from the counted rows, not from the expected table: 251 + 2 + 43
    // + 20 + 3 + 4 + 8 + 622 = 953.
    Counts all;
    for (const auto& [ns, c] : got) {
        all.total += c.total;
        all.function += c.function;
        all.templ += c.templ;
        all.op += c.op;
        all.helper += c.helper;
        all.intrinsic += c.intrinsic;
    }
    EXPECT_EQ(all, (Counts{953, 449, 393, 48, 57, 6}));
    EXPECT_EQ(registry().size(), 953u);
    // Overloads share a namespace and a name, so they collapse to one entry here: 953 rows make
    // 513 distinct functions.
    std::set<std::pair<std::string_view, std::string_view>> functions;
    for (const auto& d : registry()) functions.emplace(d.namespace_, d.name);
    EXPECT_EQ(functions.size(), 513u);
}

TEST(Registry, PositionsOfEachGroup) {
    // Many entries are the first or last row of a run. The math rows, for instance, go from 253 to
    // 295, which is the 43 rows counted for that namespace. Inserting a row shifts every position
    // after it, so all later entries have to move along.
    const std::vector<std::pair<std::size_t, std::string>> want{
        {0, "std::count"},
        {23, "std::assert"},
        {24, "std::str_lower"},
        {55, "std::find"},
        {56, "std::abs"},
        {88, "std::contains"},
        {89, "std::uuid_generate_v4"},
        {101, "std::json_array_length"},
        {102, "std::bit_and"},
        {130, "enc::base64_encode"},
        {131, "enc::base64_decode"},
        {141, "std::to_bytes"},
        {142, "std::array_get"},
        {183, "std::multirange_unpack"},
        {184, "std::datetime_current"},
        {200, "std::to_duration"},
        {201, "std::to_str"},
        {252, "std::sequence_reset"},
        {253, "math::pi"},
        {295, "math::mean"},
        {296, "cal::to_local_datetime"},
        {315, "cal::duration_normalize_days"},
        {316, "sys::get_current_database"},
        {318, "sys::get_version"},
        {319, "pgvector::euclidean_distance"},
        {322, "pgvector::inner_product"},
        {323, "crypto::digest"},
        {330, "crypto::crypt"},
        {331, "postgis::letters"},
        {469, "postgis::makepoint"},
        {917, "postgis::op_neq"},
        {952, "postgis::op_same_3d"},
    };
    const auto table = registry();
    for (const auto& [pos, name] : want) {
        // ASSERT leaves the test on failure, so a table that is too short is not indexed past its
        // end on the next line.
        ASSERT_LT(pos, table.size());
        EXPECT_EQ(qualified(table[pos]), name) << "position " << pos;
    }
    // Namespaces stand in runs, in this order.
    std::vector<std::string> runs;
    for (const auto& d : table) {
        // Adds a namespace only when it differs from the one of the row before, so a namespace
        // that comes back after another one is listed again.
        if (runs.empty() || runs.back() != d.namespace_) runs.emplace_back(d.namespace_);
    }
    // "std" appears twice because the two enc rows, 130 and 131, stand between its rows. Code that
    // walks the table cannot take the rows of a namespace to be one contiguous block.
    EXPECT_EQ(runs, (std::vector<std::string>{"std", "enc", "std", "math", "cal", "sys", "pgvector", "crypto", "postgis"}));
}

TEST(Registry, LookupOrder) {
    struct Case {
        const char* ns;
        const char* name;
        std::vector<std::string> want;
    };
    // The lists are in the order lookup() must return, which the comparison below checks along
    // with the contents. The last five cases expect an empty list: matching is case-sensitive
    // ("Std", "Sum"), and a name is found only under its own namespace, so base64_encode exists in
    // enc but not in std.
    const Case cases[] = {
        {"std",
         "sum",
         {"std::sum(set<int16>)", "std::sum(set<int32>)", "std::sum(set<int64>)", "std::sum(set<float32>)",
          "std::sum(set<float64>)", "std::sum(set<decimal>)"}},
        {"std", "count", {"std::count(set<any>)"}},
        {"std",
         "abs",
         {"std::abs(int16)", "std::abs(int32)", "std::abs(int64)", "std::abs(float32)", "std::abs(float64)",
          "std::abs(decimal)"}},
        {"std", "round", {"std::round(float64)", "std::round(decimal)", "std::round(decimal, int64)"}},
        {"std",
         "find",
         {"std::find(str, str)", "std::find(bytes, bytes)", "std::find(array<any>, any)",
          "std::find(array<any>, any, int64)"}},
        {"crypto", "gen_salt", {"crypto::gen_salt()", "crypto::gen_salt(str)", "crypto::gen_salt(str, int64)"}},
        {"crypto", "digest", {"crypto::digest(str, str)", "crypto::digest(bytes, str)"}},
        {"pgvector", "inner_product", {"pgvector::inner_product(pgvector::vector, pgvector::vector)"}},
        {"math", "lg", {"math::lg(int64)", "math::lg(float64)", "math::lg(decimal)"}},
        {"math", "log", {"math::log(float64)", "math::log(decimal, decimal)"}},
        {"cal",
         "to_local_date",
         {"cal::to_local_date(datetime, str)", "cal::to_local_date(cal::local_datetime)",
          "cal::to_local_date(int64, int64, int64)", "cal::to_local_date(str)",
          "cal::to_local_date(str, optional<str>)"}},
        {"enc", "base64_encode", {"enc::base64_encode(bytes, str, bool)"}},
        {"std", "base64_encode", {}},
        {"Std", "sum", {}},
        {"std", "Sum", {}},
        {"std", "no_such_function", {}},
        {"nowhere", "sum", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(signatures(lookup(c.ns, c.name)), c.want) << c.ns << "::" << c.name;
}

TEST(Registry, LookupAcrossGroupsKeepsTableOrder) {
    const auto to_str = lookup("std", "to_str");
    EXPECT_EQ(to_str.size(), 24u);
    const auto contains = signatures(lookup("std", "contains"));
    // Stops the test before the fixed indexes 9 and 10 are used on a shorter list.
    ASSERT_EQ(contains.size(), 11u);
    EXPECT_EQ(contains[9], "std::contains(range<cal::local_date>, cal::local_date)");
    EXPECT_EQ(contains[10], "std::contains(multirange<cal::local_date>, cal::local_date)");
    // to_bytes has rows on both sides of the three byte-to-integer conversions.
    EXPECT_EQ(signatures(lookup("std", "to_bytes")),
              (std::vector<std::string>{"std::to_bytes(str)", "std::to_bytes(str, str)", "std::to_bytes(json)",
                                        "std::to_bytes(uuid)", "std::to_bytes(int16, str)", "std::to_bytes(int32, str)",
                                        "std::to_bytes(int64, str)"}));
    EXPECT_EQ(lookup("std", "len").size(), 3u);
}

TEST(Registry, ReferencesPointIntoOneTable) {
    const auto a = registry();
    const auto b = registry();
    // Equal addresses show that both calls view the same storage rather than a copy, which is what
    // lets lookup() hand out pointers to rows.
    EXPECT_EQ(a.data(), b.data());
    const auto sum = lookup("std", "sum");
    ASSERT_FALSE(sum.empty());
    // Row 0 is std::count, so the first overload of sum is row 1. The comparison is between
    // addresses: an equal copy of the row would fail it.
    EXPECT_EQ(sum.front(), &a[1]);
    EXPECT_EQ(lookup("std", "sum"), sum);
}

TEST(Registry, Volatility) {
    std::map<Volatility, std::set<std::string>> by;
    for (const auto& d : registry()) {
        // Immutable rows are skipped because they are the bulk of the table, 932 of 953. They are
        // covered by the count per volatility further down.
        if (d.volatility != Volatility::Immutable) by[d.volatility].insert(qualified(d));
    }
    // The sets hold names without parameters, so overloads merge: these seven names stand for the
    // 11 Stable rows counted below. Indexing a volatility that has no rows yields an empty set,
    // which shows up as an ordinary mismatch.
    EXPECT_EQ(by[Volatility::Stable],
              (std::set<std::string>{"std::assert_single", "std::assert_exists", "std::assert_distinct", "std::assert",
                                     "std::datetime_of_transaction", "std::datetime_of_statement",
                                     "sys::get_current_database"}));
    EXPECT_EQ(by[Volatility::Volatile],
              (std::set<std::string>{"std::random", "std::uuid_generate_v4", "std::uuid_generate_v7",
                                     "std::datetime_current", "crypto::gen_salt"}));
    EXPECT_EQ(by[Volatility::Modifying], (std::set<std::string>{"std::sequence_next", "std::sequence_reset"}));
    std::map<Volatility, int> counts;
    // Counts rows instead of names, which catches an overload whose volatility differs from that
    // of its siblings, something the merged names above can hide.
    for (const auto& d : registry()) ++counts[d.volatility];
    EXPECT_EQ(counts, (std::map<Volatility, int>{{Volatility::Immutable, 932},
                                                  {Volatility::Stable, 11},
                                                  {Volatility::Volatile, 7},
                                                  {Volatility::Modifying, 3}}));
    EXPECT_EQ(volatility_text(Volatility::Modifying), "modifying");
}

TEST(Registry, CastTargets) {
    // The flag belongs to a single row, not to a function name: only 13 of the 24 std::to_str
    // overloads are listed here, and each listed row takes one parameter.
    EXPECT_EQ(signatures_where([](const FnDescriptor& d) { return d.cast_target; }),
              (std::set<std::string>{
                  "std::to_str(datetime)",       "std::to_str(cal::local_datetime)", "std::to_str(cal::local_date)",
                  "std::to_str(cal::local_time)", "std::to_str(duration)",            "std::to_str(int16)",
                  "std::to_str(int32)",          "std::to_str(int64)",               "std::to_str(float32)",
                  "std::to_str(float64)",        "std::to_str(decimal)",             "std::to_str(bigint)",
                  "std::to_str(json)",           "std::to_int16(str)",               "std::to_int32(str)",
                  "std::to_int64(str)",          "std::to_float32(str)",             "std::to_float64(str)",
                  "std::to_decimal(str)",        "std::to_bigint(str)",              "std::to_bool(str)",
                  "std::to_datetime(str)",       "std::to_json(str)",                "std::to_bool(int16)",
                  "std::to_bool(int32)",         "std::to_bool(int64)",
              }));
}

TEST(Registry, VariadicAndAggregate) {
    EXPECT_EQ(signatures_where([](const FnDescriptor& d) { return d.is_variadic(); }),
              (std::set<std::string>{"std::json_get(json, str)", "std::json_get(json, str, optional<json>)",
                                     "std::json_set(json, str, optional<json>, bool, str)"}));
    // The 33 counts overloads one by one, so math::mean over int64 and over decimal would be two
    // entries. Only a few members are named below, as samples.
    const auto aggregates = signatures_where([](const FnDescriptor& d) { return d.is_aggregate(); });
    EXPECT_EQ(aggregates.size(), 33u);
    for (const char* s : {"std::count(set<any>)", "std::array_agg(set<any>)", "math::stddev(set<decimal>)",
                          "math::mean(set<int64>)", "std::assert_single(set<any>, str)"}) {
        EXPECT_TRUE(aggregates.contains(s)) << s;
    }
    // A set nested in another kind, or returned, does not make an aggregate.
    EXPECT_FALSE(aggregates.contains("std::re_match_all(str, str)"));
    // front() needs a non-empty result, so these lines rely on the functions being present in the
    // table.
    EXPECT_FALSE(lookup("std", "str_lower").front()->is_aggregate());
    EXPECT_FALSE(lookup("std", "random").front()->is_aggregate());
    EXPECT_FALSE(lookup("std", "random").front()->is_variadic());
    EXPECT_FALSE(lookup("std", "count").front()->is_variadic());
    // Only named parameters: no positional one to be variadic.
    EXPECT_FALSE(lookup("std", "to_duration").front()->is_variadic());
}

TEST(Registry, NamedParametersAndKeywords) {
    std::set<std::string> keywords;
    for (const auto& d : registry()) {
        for (const auto& p : d.params) {
            // Builds entries such as "std::json_get.fallback=default": the function, the
            // parameter's name in the table, and the keyword callers write in its place. The
            // keyword is optional and must be tested before it is dereferenced. Overloads with the
            // same keyword merge into one entry.
            if (p.keyword) keywords.insert(qualified(d) + "." + std::string(p.name) + "=" + std::string(*p.keyword));
        }
    }
    EXPECT_EQ(keywords, (std::set<std::string>{"std::assert_single.msg=message", "std::assert_exists.msg=message",
                                               "std::assert_distinct.msg=message", "std::assert.msg=message",
                                               "std::json_get.fallback=default", "std::array_get.fallback=default"}));

    // The reference stays valid although the list returned by lookup() is gone after this
    // statement, because the list holds pointers into the table and not the rows themselves.
    const auto& json_set = *lookup("std", "json_set").front();
    // The checks below index up to parameter 4, so a shorter list has to end the test here.
    ASSERT_EQ(json_set.params.size(), 5u);
    EXPECT_TRUE(json_set.params[1].variadic);
    EXPECT_EQ(json_set.params[2].default_, ParamDefault{RequiredNamed{}});
    EXPECT_EQ(json_set.params[3].default_, ParamDefault{DefaultBool{true}});
    EXPECT_EQ(json_set.params[4].default_, ParamDefault{DefaultStr{"ReturnEmpty"}});
    EXPECT_EQ(lookup("std", "re_replace")[1]->params[3].default_, ParamDefault{DefaultStr{""}});
    EXPECT_EQ(lookup("std", "to_duration").front()->params[2].default_, ParamDefault{DefaultInt{0}});
    // Index 1 is the second overload in lookup order, log(decimal, decimal). Reordering the
    // overloads in the table would make the indexed checks look at a different row.
    EXPECT_EQ(lookup("math", "log")[1]->params[1].default_, ParamDefault{RequiredNamed{}});
    const auto& assert_msg = lookup("std", "assert")[1]->params[1];
    EXPECT_EQ(assert_msg.default_, ParamDefault{OptionalNamed{}});
    // The table names this parameter msg and gives it the keyword message; call_name() returns the
    // keyword, the spelling used in a call.
    EXPECT_EQ(assert_msg.call_name(), "message");
    EXPECT_EQ(lookup("std", "range")[0]->params[2].default_, ParamDefault{DefaultBool{true}});
}

TEST(Registry, RulesEveryRowKeeps) {
    std::set<std::tuple<std::string, std::string>> seen;
    std::size_t without_params = 0;
    std::set<std::string> intrinsics;
    for (const auto& d : registry()) {
        const auto sig = registry_signature(d);
        // insert-style emplace reports false when the pair is already there, so a second overload
        // with the same parameter types is caught even if its names or defaults differ.
        EXPECT_TRUE(seen.emplace(qualified(d), sig).second) << "duplicate " << sig;
        // The bool adds 0 or 1, so this counts the rows that take no parameters.
        without_params += d.params.empty();
        bool named_seen = false;
        std::size_t variadics = 0;
        std::set<std::string_view> names;
        for (std::size_t i = 0; i < d.params.size(); ++i) {
            const auto& p = d.params[i];
            EXPECT_TRUE(names.insert(p.name).second) << sig << " repeats " << p.name;
            // Once set, the flag stays set for the rest of the row, so any positional parameter
            // after the first named one fails the next check.
            if (p.is_named()) named_seen = true;
            EXPECT_FALSE(!p.is_named() && named_seen) << sig << ": positional after named";
            if (p.variadic) {
                ++variadics;
                EXPECT_FALSE(p.is_named()) << sig;
                // A variadic parameter takes all remaining positional arguments, so only named
                // ones may follow it. In std::json_set it is parameter 1 of 5, and it passes
                // because parameter 2 is named. The size test comes first, which keeps i + 1
                // within the list.
                const bool last_positional = i + 1 == d.params.size() || d.params[i + 1].is_named();
                EXPECT_TRUE(last_positional) << sig << ": variadic before another positional";
            }
        }
        EXPECT_LE(variadics, 1u) << sig;
        // An operator row stands for a binary operator, so it must have a left and a right
        // operand.
        if (d.implementation.kind == ImplKind::Operator) {
            EXPECT_EQ(d.params.size(), 2u) << sig;
        }
        if (d.implementation.kind == ImplKind::TranspilerIntrinsic) intrinsics.emplace(d.implementation.text);
        // The kind decides which field identifies the implementation: helpers are identified by
        // the name in their helper record, all other kinds by the text.
        if (d.implementation.kind == ImplKind::Helper) {
            EXPECT_FALSE(d.implementation.helper.name.empty()) << sig;
        } else {
            EXPECT_FALSE(d.implementation.text.empty()) << sig;
        }
    }
    EXPECT_EQ(without_params, 30u);
    // The six intrinsic rows share four texts, so overloads of one function can use the same
    // intrinsic.
    EXPECT_EQ(intrinsics, (std::set<std::string>{"range", "multirange", "sequence_next", "sequence_reset"}));
}

TEST(Registry, HelperRecords) {
    int helpers = 0, stable = 0, plpgsql = 0, strict = 0, overrides = 0;
    for (const auto& d : registry()) {
        if (d.implementation.kind != ImplKind::Helper) continue;
        const auto& h = d.implementation.helper;
        ++helpers;
        // These sums add bools, one for each helper row that has the property. A helper can count
        // in several of them, so they need not add up to 57.
        stable += h.pg_volatility == PgVolatility::Stable;
        plpgsql += h.language == FnLanguage::Plpgsql;
        strict += h.strict;
        overrides += h.returns_override.has_value();
        // Each helper is declared with its descriptor's own volatility.
        EXPECT_EQ(h.pg_volatility == PgVolatility::Stable, d.volatility == Volatility::Stable) << registry_signature(d);
    }
    EXPECT_EQ(helpers, 57);
    EXPECT_EQ(stable, 8);
    EXPECT_EQ(plpgsql, 33);
    EXPECT_EQ(strict, 40);
    EXPECT_EQ(overrides, 9);
    // Typed variants carry a helper name of their own.
    EXPECT_EQ(lookup("std", "to_bytes")[3]->implementation.helper.name, "to_bytes_uuid");
    EXPECT_EQ(lookup("std", "array_join")[1]->implementation.helper.name, "array_join_bytes");
}

// Two threads race on the first use; exits 0 when the table was built exactly once and
// both saw it whole.
[[noreturn]] void race_first_use() {
    // The race means nothing if the table already exists. Exit code 2 keeps that case apart from a
    // failed race, which exits with 1.
    if (detail::registry_build_count() != 0) std::_Exit(2);
    // Each thread counts the latch down and waits until it reaches zero, so neither goes on before
    // both have started. Without it the first thread could finish before the second one exists.
    std::latch start(2);
    // Each thread writes only its own element, and the main thread reads them after both joins, so
    // no lock is needed.
    std::size_t found[2] = {0, 0};
    auto race = [&](int i) {
        start.arrive_and_wait();
        // The threads come in through different functions, so building on first use has to be
        // guarded for lookup() and registry() alike.
        found[i] = i == 0 ? lookup("std", "sum").size() : registry().size();
    };
    std::thread a(race, 0);
    std::thread b(race, 1);
    a.join();
    b.join();
    // Six overloads of sum and 953 rows are the full sizes; a thread that saw a half-built table
    // would report fewer.
    const bool ok = detail::registry_build_count() == 1 && found[0] == 6 && found[1] == 953;
    // Ends the process at once, without running static destructors or returning into the test
    // framework.
    std::_Exit(ok ? 0 : 1);
}

// The "threadsafe" style runs the test in a fresh process, so the threads really are the
// first users whatever ran before.
TEST(RegistryDeathTest, RacingFirstUseBuildsOnce) {
    // Has to be set before EXPECT_EXIT, which reads the style when it starts the child. GoogleTest
    // restores its flags after each test, so the setting does not leak into others.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(race_first_use(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
