// Each spelling a schema may write, with what format_type prints for a column declared so. The
// server test holds the table to the catalogue itself.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "core/schema/pg_type_spelling.hpp"
#include "support/pg.hpp"

namespace {

using zorva::schema::canonical_pg_type;

// The first field is the input, the second the expected result; further down, the same struct also
// serves for names that are not in the catalogue.
struct Spelling {
    const char* written;
    const char* catalogue;
};

// Every left-hand spelling must be valid as a column type, because the server test declares a
// column with each one. Some rows show rules that are easy to miss: float(24) is real but
// float(25) is double precision, numeric(10) gains the scale 0, and bare char means character(1)
// while bare bpchar has no length.
constexpr Spelling kDeclarable[] = {
    {"bool", "boolean"},
    {"BOOLEAN", "boolean"},
    {"int2", "smallint"},
    {"smallint", "smallint"},
    {"int", "integer"},
    {"int4", "integer"},
    {"INT4", "integer"},
    {"integer", "integer"},
    {"int8", "bigint"},
    {"bigint", "bigint"},
    {"float4", "real"},
    {"real", "real"},
    {"float8", "double precision"},
    {"double  precision", "double precision"},
    {"float", "double precision"},
    {"float(10)", "real"},
    {"float(24)", "real"},
    {"float(25)", "double precision"},
    {"numeric", "numeric"},
    {"decimal(10,2)", "numeric(10,2)"},
    {"numeric(10, 2)", "numeric(10,2)"},
    {"numeric(10)", "numeric(10,0)"},
    {"dec(5,1)", "numeric(5,1)"},
    {"varchar", "character varying"},
    {"varchar(200)", "character varying(200)"},
    {"VARCHAR( 20 )", "character varying(20)"},
    {"character varying(30)", "character varying(30)"},
    {"char varying(4)", "character varying(4)"},
    {"char", "character(1)"},
    {"character", "character(1)"},
    {"char(3)", "character(3)"},
    {"character(3)", "character(3)"},
    {"bpchar", "bpchar"},
    {"bpchar(5)", "character(5)"},
    {"bit", "bit(1)"},
    {"bit(4)", "bit(4)"},
    {"varbit(5)", "bit varying(5)"},
    {"bit varying", "bit varying"},
    {"text", "text"},
    {"Text", "text"},
    {"time", "time without time zone"},
    {"time(3)", "time(3) without time zone"},
    {"timetz", "time with time zone"},
    {"timetz(3)", "time(3) with time zone"},
    {"time with time zone", "time with time zone"},
    {"time(2) with time zone", "time(2) with time zone"},
    {"timestamp", "timestamp without time zone"},
    {"timestamp(6)", "timestamp(6) without time zone"},
    {"timestamptz", "timestamp with time zone"},
    {"timestamptz(3)", "timestamp(3) with time zone"},
    {"timestamp(3) with time zone", "timestamp(3) with time zone"},
    {"TIMESTAMP WITH TIME ZONE", "timestamp with time zone"},
    {"interval", "interval"},
    {"interval(3)", "interval(3)"},
    {"interval day to second(3)", "interval day to second(3)"},
    {"uuid", "uuid"},
    {"jsonb", "jsonb"},
    {"bytea", "bytea"},
    {"date", "date"},
    {"pg_catalog.int4", "integer"},
    {"\"char\"", "\"char\""},
    // Arrays: the catalogue keeps the element's modifier and prints one pair of brackets.
    {"varchar(20)[]", "character varying(20)[]"},
    {"int[]", "integer[]"},
    {"int4[][]", "integer[]"},
    {"integer[3]", "integer[]"},
    {"integer ARRAY", "integer[]"},
    {"integer array[3]", "integer[]"},
    {"char(3)[]", "character(3)[]"},
    {"timestamptz(3)[]", "timestamp(3) with time zone[]"},
    {"bool[]", "boolean[]"},
    {"_int4", "integer[]"},
    {"_bpchar", "bpchar[]"},
    {"_varchar", "character varying[]"},
    {"_text", "text[]"},
};

TEST(PgTypeSpelling, EachSpellingBecomesTheCataloguesOwn) {
    for (const auto& s : kDeclarable) EXPECT_EQ(canonical_pg_type(s.written), s.catalogue) << s.written;
}

// Feeding the right-hand column back in must change nothing: "numeric(10)" becomes "numeric(10,0)"
// and then stays so. This lets text read from the catalogue and text from a schema be normalised
// alike and compared.
TEST(PgTypeSpelling, CanonicalFormsAreFixedPoints) {
    for (const auto& s : kDeclarable) EXPECT_EQ(canonical_pg_type(s.catalogue), s.catalogue) << s.catalogue;
}

TEST(PgTypeSpelling, NamesItDoesNotKnowAreTrimmedAndFolded) {
    // Case and spacing are normalised outside quotes only, so "VECTOR( 3 )" becomes "vector(3)"
    // while "Status" in quotes keeps its capital. Repeated array brackets shrink to one pair here
    // too. Known names with a modifier they cannot take, and unbalanced brackets, come back
    // without being turned into another type.
    const Spelling cases[] = {
        {" vector(3) ", "vector(3)"},
        {"VECTOR( 3 )", "vector(3)"},
        {"MyDomain", "mydomain"},  // unquoted, PostgreSQL folds it
        {"\"public\".\"Status\"", "\"public\".\"Status\""},
        {"\"public\".\"Status\"[][]", "\"public\".\"Status\"[]"},
        {"\"m\".\"P_t\" []", "\"m\".\"P_t\"[]"},
        {"_char", "_char"},  // the array of "char", not of char
        {"integer(3)", "integer(3)"},  // not a type: left for the server to refuse
        {"float(60)", "float(60)"},
        {"numeric(1,2,3)", "numeric(1,2,3)"},
        {"int)", "int)"},
        {"varchar(10", "varchar(10"},
        {"", ""},
        {"[]", "[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(canonical_pg_type(c.written), c.catalogue) << c.written;
}

// A fixture class of its own keeps the need for a server to the test below; the plain tests above
// run without one.
class PgTypeSpellingServer : public zorva::testing::PgTest {};

// The table above is what the server says, not what we think it says.
TEST_F(PgTypeSpellingServer, TheCatalogueAgrees) {
    std::string columns;
    // Builds one column per row, named by its index: "c0 bool, c1 BOOLEAN" and so on. The index
    // keeps the names unique although many rows share a type.
    for (std::size_t i = 0; i < std::size(kDeclarable); ++i) {
        columns += fmt::format("{}c{} {}", i == 0 ? "" : ", ", i, kDeclarable[i].written);
    }
    zorva::testing::PgSession s(dsn());
    s.exec(fmt::format("CREATE TABLE spellings ({});", columns));
    // The modifier atttypmod is passed along because lengths and precisions are stored there, not
    // in the type itself. System columns have negative numbers and are filtered out, and ordering
    // by attnum restores the order of declaration, so result i belongs to table row i.
    const auto printed = s.column0(
        "SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'spellings'::regclass AND attnum > 0 "
        "ORDER BY attnum",
        {});
    ASSERT_TRUE(printed.has_value()) << printed.error();
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(printed->size(), std::size(kDeclarable));
    for (std::size_t i = 0; i < printed->size(); ++i) {
        EXPECT_EQ((*printed)[i].value_or(""), kDeclarable[i].catalogue) << kDeclarable[i].written;
    }
}

}  // namespace
