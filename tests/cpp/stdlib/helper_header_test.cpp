/*
 * Compares the SQL header of each body-defined helper in the registry with a hand-written table,
 * so that a changed name, type, volatility or null handling shows up as a failed row. The table is
 * matched by order: the first test gathers the registry positions of the helpers and walks them
 * side by side with headers(). The other two tests build parameters and descriptors by hand, to
 * reach renderings and errors that depend on the type alone.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/stdlib/helper_header.hpp"
#include "core/stdlib/registry.hpp"

namespace {

using namespace zorva::stdlib;

// Every body-defined helper, in registry order, as the internal schema declares it.
struct Header {
    // Zero-based index into the whole registry, not among the helpers; the gaps between rows are
    // entries of other kinds. Inserting an entry early in the registry moves the positions after
    // it.
    std::size_t position;
    const char* function;  // name(parameters)
    const char* returns;
    const char* language;
    const char* volatility;
    // With STRICT, PostgreSQL returns null for a null argument without running the body.
    bool strict;
};

const std::vector<Header>& headers() {
    // The rows with strict off are those where a null argument has a meaning. A null msg falls
    // back to the default text, a null fmt selects the form without a format, a null j in json_get
    // gives the fallback, and a null value in json_set is settled by empty_treatment. Making one
    // of them STRICT would turn these results into a plain null.
    static const std::vector<Header> all{
        {15, "enumerate(s anyarray)", "TABLE(index bigint, value anyelement)", "sql", "IMMUTABLE", true},
        {16, "assert_single(s anyarray)", "anyelement", "plpgsql", "STABLE", true},
        {17, "assert_single(s anyarray, msg text)", "anyelement", "plpgsql", "STABLE", false},
        {18, "assert_exists(s anyarray)", "anyarray", "plpgsql", "STABLE", true},
        {19, "assert_exists(s anyarray, msg text)", "anyarray", "plpgsql", "STABLE", false},
        {20, "assert_distinct(s anyarray)", "anyarray", "plpgsql", "STABLE", true},
        {21, "assert_distinct(s anyarray, msg text)", "anyarray", "plpgsql", "STABLE", false},
        {22, "assert(condition bool)", "boolean", "plpgsql", "STABLE", true},
        {23, "assert(condition bool, msg text)", "boolean", "plpgsql", "STABLE", false},
        {47, "re_match(pattern text, s text)", "text[]", "sql", "IMMUTABLE", true},
        {48, "re_match_all(pattern text, s text)", "SETOF text[]", "sql", "IMMUTABLE", true},
        {93, "to_uuid(val bytea)", "uuid", "plpgsql", "IMMUTABLE", true},
        {96, "json_get(j jsonb, VARIADIC path text[])", "jsonb", "sql", "IMMUTABLE", true},
        {97, "json_get(j jsonb, path text[], fallback jsonb)", "jsonb", "sql", "IMMUTABLE", false},
        {98, "json_set(target jsonb, path text[], value jsonb, create_if_missing bool, empty_treatment text)", "jsonb", "plpgsql", "IMMUTABLE", false},
        {130, "base64_encode(data bytea, alphabet text, padding bool)", "text", "sql", "IMMUTABLE", true},
        {131, "base64_decode(data text, alphabet text, padding bool)", "bytea", "sql", "IMMUTABLE", true},
        {133, "to_bytes(s text, encoding text)", "bytea", "sql", "IMMUTABLE", true},
        {135, "to_bytes_uuid(val uuid)", "bytea", "sql", "IMMUTABLE", true},
        {136, "to_int16_bytes(val bytea, endian text)", "int2", "sql", "IMMUTABLE", true},
        {137, "to_int32_bytes(val bytea, endian text)", "int4", "sql", "IMMUTABLE", true},
        {138, "to_int64_bytes(val bytea, endian text)", "int8", "sql", "IMMUTABLE", true},
        {139, "to_bytes_int16(val int2, endian text)", "bytea", "sql", "IMMUTABLE", true},
        {140, "to_bytes_int32(val int4, endian text)", "bytea", "sql", "IMMUTABLE", true},
        {141, "to_bytes_int64(val int8, endian text)", "bytea", "sql", "IMMUTABLE", true},
        {146, "array_join_bytes(a bytea[], delim bytea)", "bytea", "sql", "IMMUTABLE", true},
        {149, "array_index_of(a anyarray, el anyelement)", "int8", "sql", "IMMUTABLE", true},
        {155, "array_rotate(a anyarray, n int8)", "anyarray", "plpgsql", "IMMUTABLE", true},
        {187, "datetime_get(dt timestamptz, el text)", "float8", "plpgsql", "IMMUTABLE", true},
        {188, "datetime_get(dt timestamp, el text)", "float8", "plpgsql", "IMMUTABLE", true},
        {189, "datetime_truncate(dt timestamptz, unit text)", "timestamptz", "plpgsql", "IMMUTABLE", true},
        {191, "duration_get(d interval, el text)", "float8", "plpgsql", "IMMUTABLE", true},
        {193, "duration_truncate(dt interval, unit text)", "interval", "plpgsql", "IMMUTABLE", true},
        {194, "to_datetime(s text, fmt text)", "timestamptz", "plpgsql", "IMMUTABLE", false},
        {195, "to_datetime(year int8, month int8, day int8, hour int8, min int8, sec float8, timezone text)", "timestamptz", "sql", "IMMUTABLE", true},
        {197, "to_datetime(s text)", "timestamptz", "plpgsql", "IMMUTABLE", true},
        {200, "to_duration(hours int8, minutes int8, seconds float8, microseconds int8)", "interval", "sql", "IMMUTABLE", true},
        {239, "to_int16(s text, fmt text)", "int2", "plpgsql", "IMMUTABLE", false},
        {240, "to_int32(s text, fmt text)", "int4", "plpgsql", "IMMUTABLE", false},
        {241, "to_int64(s text, fmt text)", "int8", "plpgsql", "IMMUTABLE", false},
        {242, "to_float32(s text, fmt text)", "float4", "plpgsql", "IMMUTABLE", false},
        {243, "to_float64(s text, fmt text)", "float8", "plpgsql", "IMMUTABLE", false},
        {244, "to_decimal(s text, fmt text)", "numeric", "plpgsql", "IMMUTABLE", false},
        {245, "to_bigint(s text, fmt text)", "numeric", "plpgsql", "IMMUTABLE", false},
        {247, "to_bool(n int2)", "bool", "sql", "IMMUTABLE", true},
        {248, "to_bool(n int4)", "bool", "sql", "IMMUTABLE", true},
        {249, "to_bool(n int8)", "bool", "sql", "IMMUTABLE", true},
        {298, "to_local_datetime(s text)", "timestamp", "plpgsql", "IMMUTABLE", true},
        {299, "to_local_datetime(s text, fmt text)", "timestamp", "plpgsql", "IMMUTABLE", false},
        {303, "to_local_date(s text)", "date", "plpgsql", "IMMUTABLE", true},
        {304, "to_local_date(s text, fmt text)", "date", "plpgsql", "IMMUTABLE", false},
        {308, "to_local_time(s text)", "time", "plpgsql", "IMMUTABLE", true},
        {309, "to_local_time(s text, fmt text)", "time", "plpgsql", "IMMUTABLE", false},
        {310, "date_get(d date, el text)", "float8", "plpgsql", "IMMUTABLE", true},
        {311, "time_get(t time, el text)", "float8", "plpgsql", "IMMUTABLE", true},
        {314, "duration_normalize_hours(d interval)", "interval", "sql", "IMMUTABLE", true},
        {315, "duration_normalize_days(d interval)", "interval", "sql", "IMMUTABLE", true},
    };
    return all;
}

TEST(HelperHeader, EveryHelperDeclaresItsHeader) {
    const auto table = registry();
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].implementation.kind == FnImpl::Kind::Helper) positions.push_back(i);
    }
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(positions.size(), headers().size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const auto& want = headers()[i];
        const auto& d = table[positions[i]];
        const auto& h = d.implementation.helper;
        EXPECT_EQ(positions[i], want.position);
        // The signature is put together from the registry, so the parameter names and their order
        // are checked too: "to_bool" and "n int2" give "to_bool(n int2)" at position 247.
        EXPECT_EQ(std::string(h.name) + "(" + pg_params(d.params) + ")", want.function) << want.position;
        // Covers the three shapes of result: a plain type, SETOF for re_match_all, and the TABLE
        // form of enumerate.
        EXPECT_EQ(helper_returns(d), want.returns) << want.function;
        EXPECT_EQ(language_text(h.language), want.language) << want.function;
        EXPECT_EQ(volatility_word(h.pg_volatility), want.volatility) << want.function;
        // The table holds only IMMUTABLE and STABLE helpers, and both must give the same parallel
        // clause.
        EXPECT_EQ(parallel_clause(h.pg_volatility), "PARALLEL SAFE") << want.function;
        EXPECT_EQ(h.strict, want.strict) << want.function;
    }
}

TEST(HelperHeader, ParameterRendering) {
    // Leaves the two optional fields of Param empty, as the cases vary only name, type and the
    // variadic flag.
    const auto p = [](std::string_view name, ZorvaType t, bool variadic = false) {
        return Param{name, std::move(t), std::nullopt, std::nullopt, variadic};
    };
    struct Case {
        std::vector<Param> params;
        const char* want;
    };
    // A set is passed as an array, so a set of Int32 becomes int4[], while an optional type is
    // written like its base type because an SQL parameter can be null anyway. PostgreSQL allows
    // VARIADIC only on the last input parameter: xs alone gets the keyword, but with y after it
    // the keyword is dropped and the array type int8[] stays.
    const Case cases[] = {
        {{}, ""},
        {{p("s", ZorvaType::set(ZorvaType::Kind::Int32))}, "s int4[]"},
        {{p("a", ZorvaType::array(ZorvaType::Kind::Any)), p("r", ZorvaType::range(ZorvaType::Kind::Int64))},
         "a anyarray, r int8range"},
        {{p("o", ZorvaType::optional(ZorvaType::Kind::Str))}, "o text"},
        {{p("xs", ZorvaType::Kind::Any, true)}, "VARIADIC xs anyarray"},
        {{p("xs", ZorvaType::Kind::Int64, true), p("y", ZorvaType::Kind::Bool)}, "xs int8[], y bool"},
    };
    for (const auto& c : cases) EXPECT_EQ(pg_params(c.params), c.want);
}

TEST(HelperHeader, DefectsAreInternalErrors) {
    // A helper returning a set of tuples, with no override: the columns of a TABLE result need
    // names, and this tuple type has none to offer.
    FnDescriptor d{"std", "pairs", {}, ZorvaType::set(ZorvaType::tuple({ZorvaType::Kind::Int64})),
                   FnImpl{FnImpl::Kind::Helper, {}, ZorvaFnDef{"pairs", {}, {}, {}, {}, true}}};
    // Caught by hand instead of with EXPECT_THROW, because the message is compared as well.
    try {
        (void)helper_returns(d);
        FAIL() << "a set of tuples needs an override";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "TABLE returns must use ZorvaFnDef::returns_override");
    }
    // With an override in place the same descriptor is accepted, and the text comes back
    // unchanged.
    d.implementation.helper.returns_override = "TABLE(n bigint)";
    EXPECT_EQ(helper_returns(d), "TABLE(n bigint)");
    // The kind is checked too: an entry that is not a body-defined helper has no header to give.
    EXPECT_THROW((void)helper_returns(*lookup("std", "count").front()), std::logic_error);
    const Param tuple_param{"t", ZorvaType::tuple({}), std::nullopt, std::nullopt, false};
    // A tuple has no parameter type to be rendered as, so it must throw instead of producing a
    // broken signature. The span views the single local above.
    EXPECT_THROW((void)pg_params(std::span(&tuple_param, 1)), std::logic_error);
}

}  // namespace
