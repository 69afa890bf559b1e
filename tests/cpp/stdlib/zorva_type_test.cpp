/*
 * Checks ZorvaType in three respects: its spelling in the query language, its PostgreSQL type
 * text, and parse_type, which turns a spelling back into a type. Spelling and parsing are tested
 * against each other by round trips, and the PostgreSQL cases start from parsed spellings, so a
 * parser fault can show up there too. Misuse of a type throws std::logic_error, while a bad
 * spelling comes back as an error value.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/stdlib/zorva_type.hpp"

namespace {

using zorva::stdlib::parse_type;
using zorva::stdlib::ZorvaType;
using Kind = ZorvaType::Kind;

// Turns a parse error into an exception, so a test can use the type directly and a bad spelling
// fails it with the parser's message.
ZorvaType parsed(std::string_view spelling) {
    auto t = parse_type(spelling);
    if (!t) throw std::runtime_error(t.error());
    return *t;
}

TEST(ZorvaType, SpellingsOfComposites) {
    EXPECT_EQ(ZorvaType::optional(Kind::AnyOrderable).vexl_name(), "optional<anyorderable>");
    EXPECT_EQ(ZorvaType::set(ZorvaType::tuple({Kind::Int64, Kind::Any})).vexl_name(), "set<tuple<int64, any>>");
    EXPECT_EQ(ZorvaType::array(ZorvaType::range(Kind::AnyPoint)).vexl_name(), "array<range<anypoint>>");
    EXPECT_EQ(ZorvaType::tuple({}).vexl_name(), "tuple<>");
    EXPECT_EQ(ZorvaType(Kind::LocalDate).vexl_name(), "cal::local_date");
    EXPECT_EQ(ZorvaType(Kind::Box3d).vexl_name(), "postgis::box3d");
}

TEST(ZorvaType, PgTypes) {
    struct Case {
        const char* vexl;
        const char* pg;
    };
    // A set becomes a PostgreSQL array just as an array does, each level adding "[]":
    // set<array<str>> gives text[][]. Optional leaves no trace in the type. With a polymorphic
    // element the result is anyarray instead of anyelement[].
    const Case cases[] = {
        {"set<any>", "anyarray"},
        {"array<any>", "anyarray"},
        {"array<anyorderable>", "anyarray"},
        {"set<int32>", "int4[]"},
        {"set<array<str>>", "text[][]"},
        {"optional<str>", "text"},
        {"optional<json>", "jsonb"},
        {"range<int64>", "int8range"},
        {"range<int32>", "int4range"},
        {"range<decimal>", "numrange"},
        {"range<bigint>", "numrange"},
        {"range<datetime>", "tstzrange"},
        {"range<cal::local_datetime>", "tsrange"},
        {"range<anypoint>", "anyrange"},
        {"multirange<cal::local_date>", "datemultirange"},
        {"multirange<int64>", "int8multirange"},
        {"multirange<anypoint>", "anymultirange"},
        {"cal::relative_duration", "interval"},
        {"cal::date_duration", "interval"},
        {"duration", "interval"},
        {"bigint", "numeric"},
        {"any", "anyelement"},
        {"anyorderable", "anyelement"},
        {"anypoint", "anyelement"},
        {"pgvector::vector", "vector"},
        {"postgis::geography", "geography"},
        // The polymorphic test looks at the direct element only.
        {"array<optional<any>>", "anyelement[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed(c.vexl).pg_type(), c.pg) << c.vexl;
}

TEST(ZorvaType, TypesWithoutPgTextAreInternalErrors) {
    // Written out by hand because the message is checked as well as the exception type. FAIL()
    // returns from the test when nothing was thrown.
    try {
        (void)ZorvaType::tuple({Kind::Int64}).pg_type();
        FAIL() << "a tuple has no PostgreSQL type text";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Tuple cannot appear as a PG function parameter type");
    }
    // The tuple is only the element here, so the error has to come up from the inner type. In the
    // next line each part is valid alone, but there is no range type over text.
    EXPECT_THROW((void)ZorvaType::set(ZorvaType::tuple({})).pg_type(), std::logic_error);
    EXPECT_THROW((void)ZorvaType::range(Kind::Str).pg_type(), std::logic_error);
}

TEST(ZorvaType, ElementKindsNeedTheirFactories) {
    // The constructor refuses kinds that need an element or members, so a composite type cannot
    // exist without them.
    EXPECT_THROW(ZorvaType{Kind::Array}, std::logic_error);
    EXPECT_THROW(ZorvaType{Kind::Tuple}, std::logic_error);
    EXPECT_THROW((void)ZorvaType(Kind::Str).element(), std::logic_error);
    EXPECT_EQ(ZorvaType::multirange(Kind::Int64).element(), ZorvaType(Kind::Int64));
}

TEST(ZorvaType, ParsesEverySimpleKindBackFromItsSpelling) {
    // Relies on the simple kinds being numbered from 0 without gaps and ending at AnyPoint. A
    // composite kind placed among them would make the constructor throw, and a simple kind added
    // after AnyPoint would go untested.
    for (std::size_t k = 0; k <= static_cast<std::size_t>(Kind::AnyPoint); ++k) {
        const ZorvaType t(static_cast<Kind>(k));
        const auto back = parse_type(t.vexl_name());
        // The error is evaluated only when the assertion fails, which matters because it may not
        // be read from a result that holds a value.
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(*back, t);
    }
}

TEST(ZorvaType, ParseRoundTripsComposites) {
    // The inputs must be in the exact form vexl_name() writes, with one space after each comma,
    // since the output is compared as text. Looser spacing is checked below by comparing types.
    for (const char* s : {"set<tuple<int64, any>>", "tuple<int64, int64, str, int64, array<str>>", "tuple<>",
                          "optional<array<range<anypoint>>>", "multirange<cal::local_date>", "set<tuple<str, json>>"}) {
        EXPECT_EQ(parsed(s).vexl_name(), s);
    }
    EXPECT_EQ(parsed(" set < tuple<int64,any> > "), parsed("set<tuple<int64, any>>"));
    EXPECT_EQ(parsed("tuple<int64, any>").members().size(), 2u);
}

TEST(ZorvaType, ParseRejectsBadSpellings) {
    // Besides broken brackets and commas, these cover wrong case ("Str"), a std:: prefix, which
    // the plain types do not take, and text left over after a complete type ("set<str>>", "str
    // str").
    for (const char* s : {"", "int", "Str", "std::str", "array", "array<>", "array<str", "set<str>>", "tuple<str,>",
                          "tuple<str str>", "cal::", "optional<foo>", "str str"}) {
        const auto t = parse_type(s);
        EXPECT_FALSE(t.has_value()) << s;
        if (!t) {
            EXPECT_FALSE(t.error().empty()) << s;
        }
    }
}

}  // namespace
