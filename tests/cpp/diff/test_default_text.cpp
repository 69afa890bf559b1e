// Column defaults and check conditions the catalogue prints in its own words are the same; a
// different value, sign, operator, name or call never is. The server test takes the printed
// texts from the catalogue itself.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "core/diff/default_text.hpp"
#include "core/diff/expression_form.hpp"
#include "support/pg.hpp"

namespace {

using zorva::diff::expression_form;
using zorva::diff::same_default;
using zorva::diff::same_expression;

// The server test puts the type into CREATE TABLE, and same_default takes it as its third
// argument, because a cast to the column's own type may be passed over while another cast may not.
struct Declared {
    const char* type;
    const char* written;
};

// Each written as a schema would write it; the catalogue prints most of them otherwise.
constexpr Declared kRespelled[] = {
    {"text", "'draft'"},
    {"text", "''"},
    {"text", "'it''s'"},
    // A text holding a backslash, as the export writes it; the catalogue prints a plain literal.
    {"text", R"(E'C:\\new')"},
    {"text", R"(E'it''s \\ \\\\')"},
    {"text", "'draft'::text"},
    {"varchar", "'draft'"},
    {"varchar(200)", "'x'"},
    {"varchar(200)", "'x'::text"},
    {"char(3)", "'abc'"},
    {"jsonb", "'{}'"},
    {"jsonb", "'{\"a\": 1}'"},
    {"text[]", "'{}'"},
    {"varchar(20)[]", "'{}'"},
    {"int4[]", "'{}'"},
    {"int4", "-1"},
    {"int4", "(-1)"},
    {"int4", "0"},
    {"int8", "-1"},
    {"int8", "9999999999"},
    {"int2", "-1"},
    {"numeric", "-1"},
    {"decimal(10,2)", "-1.5"},
    {"float8", "-1"},
    {"float4", "-0.5"},
    {"date", "'2020-01-01'"},
    {"bool", "true"},
    {"uuid", "gen_random_uuid()"},
    {"timestamptz(3)", "now()"},
    {"int8", "nextval('\"public\".\"n_seq\"')"},
    {"int8", "nextval('\"shop\".\"Ticket_seq\"')"},
    // Expressions as the compiler writes them: the catalogue prints -7 as '-7'::integer, adds
    // and drops casts and parenthesises each operator.
    {"int8", "((-7) % 2)"},
    {"int8", "((-7) + 1)"},
    {"int8", "abs(((-3))::int8)"},
    {"int8", "(((-7))::int8 / (2) - (((-7)) % (2) < 0)::int4)"},
    {"int8", "(- -7)"},
    {"int8", "(-(-7))"},
    {"int8", "((nextval('\"public\".\"n_seq\"') % 100000))"},
    {"text", "('a' || (-1)::text)"},
    {"float8", "((-(2.5::float8)) * 2)"},
    {"bool", "((-1) = ANY(ARRAY[(-1), 2]))"},
    {"text", "CASE WHEN ((-1) < 0) THEN 'x' ELSE 'y' END"},
};

// These differences do not count: a cast to the column's type, with the length left off
// (varchar(200) beside character varying), the integer or numeric cast of a signed number, the
// regclass cast in nextval, the public schema, and quotes a name does not need.
TEST(SameDefault, TheCataloguesSpellingIsTheSameDefault) {
    const struct {
        const char* type;
        const char* target;
        const char* current;
    } cases[] = {
        {"text", "'draft'", "'draft'::text"},
        {"varchar(200)", "'x'", "'x'::character varying"},
        {"char(3)", "'abc'", "'abc'::bpchar"},
        {"jsonb", "'{}'", "'{}'::jsonb"},
        {"text[]", "'{}'", "'{}'::text[]"},
        {"varchar(20)[]", "'{}'", "'{}'::character varying[]"},
        {"int4", "-1", "'-1'::integer"},
        {"int8", "-1", "'-1'::integer"},
        {"float4", "-0.5", "'-0.5'::numeric"},
        {"text", "''", "''::text"},
        {"text", "'it''s'", "'it''s'::text"},
        {"text", R"(E'C:\\new')", R"('C:\new'::text)"},
        {"varchar(20)", R"(E'a\\b''c')", R"('a\b''c'::character varying)"},
        {"\"public\".\"Status\"", "'draft'", "'draft'::\"Status\""},
        {"int4", "(-1)", "'-1'::integer"},
        {"int4", "0", "0"},
        {"int8", "nextval('\"shop\".\"Ticket_seq\"')", "nextval('shop.\"Ticket_seq\"'::regclass)"},
        {"int8", "nextval('\"public\".\"n_seq\"')", "nextval('n_seq'::regclass)"},
        {"int8", "nextval('N_Seq')", "nextval('n_seq'::regclass)"},
        {"int8", "((-7) % 2)", "('-7'::integer % 2)"},
        {"int8", "abs(((-3))::int8)", "abs(('-3'::integer)::bigint)"},
        {"int8", "(nextval('\"public\".\"T_seq\"') % 100000)", "(nextval('\"T_seq\"'::regclass) % (100000)::bigint)"},
        {"int8", "(2*-7)", "(2 * '-7'::integer)"},
        // Read as the server reads them: parentheses inside a literal, a quote doubled in a name.
        {"text", "')('", "(')('::text)"},
        {"int8", "nextval('\"shop\".\"a\"\"b_seq\"')", "nextval('shop.\"a\"\"b_seq\"'::regclass)"},
    };
    // The declared text goes first, then the catalogue's, then the type. E'C:\\new' and 'C:\new'
    // are one value, since the escape form doubles the backslash and the plain form takes it as it
    // stands.
    for (const auto& c : cases) EXPECT_TRUE(same_default(c.target, c.current, c.type)) << c.target << " / " << c.current;
}

// Numbers are compared as written, so 1 and 1.0 differ. An unquoted sequence name is folded to
// lower case, so N_Seq above matches n_seq, but the quoted "N_seq" does not. A name of three parts
// and a literal left open are not matched with their printed look-alikes.
TEST(SameDefault, AnotherValueIsAnotherDefault) {
    // PostgreSQL's remainder keeps the sign of the dividend: -7 % 2 is -1. The floored form adds
    // the divisor and takes the remainder again, (-1 + 2) % 2, which is 1, so the two defaults
    // store different values.
    const struct {
        const char* type;
        const char* target;
        const char* current;
    } cases[] = {
        {"text", "'draft'", "'Draft'::text"},
        {"text", "'draft'", "'draft'::\"Status\""},  // a cast to another type may change the value
        {"int4", "-1", "'-2'::integer"},
        {"int4", "1", "'-1'::integer"},
        {"date", "'2020-01-01'", "'2020-01-01'::timestamp without time zone"},
        {"text", "'a'", "'a'::text || 'b'::text"},
        {"text", "E'a\\nb'", "'a\\nb'::text"},  // a line break, beside a backslash and an n
        {"uuid", "gen_random_uuid()", "uuid_generate_v4()"},
        {"int4", "1", "1.0"},
        {"text", "'x", "'x'::text"},
        {"int8", "nextval('\"shop\".\"Ticket_seq\"')", "nextval('\"Ticket_seq\"'::regclass)"},
        {"int8", "nextval('\"N_seq\"')", "nextval('n_seq'::regclass)"},
        {"int8", "nextval('a.b.c')", "nextval('a.b.c'::regclass)"},
        // The remainder of the floored quotient is another default than the server's remainder.
        {"int8", "((-7) % 2)", "((('-7'::integer % 2) + 2) % 2)"},
        {"int8", "((-7) % 2)", "('7'::integer % 2)"},
        {"int8", "((-7) + 1)", "('-7'::integer - 1)"},
        {"int8", "(nextval('\"public\".\"T_seq\"') % 10)", "(nextval('\"U_seq\"'::regclass) % 10)"},
        {"int8", "abs(((-3))::int8)", "abs('-3'::bigint, 1)"},
    };
    for (const auto& c : cases) EXPECT_FALSE(same_default(c.target, c.current, c.type)) << c.target << " / " << c.current;
}

class SameDefaultServer : public zorva::testing::PgTest {};

// Lets the server do the respelling: each entry becomes the default of one column, the catalogue
// prints them back, and same_default has to recognise each printed text. An entry added to
// kRespelled is covered as long as the sequences and schemas it names are created here.
TEST_F(SameDefaultServer, EveryDefaultAsTheCataloguePrintsItIsTheSame) {
    std::string columns;
    for (std::size_t i = 0; i < std::size(kRespelled); ++i) {
        // Columns are named by index, beginning c0 text DEFAULT 'draft', c1 text DEFAULT ''. The
        // number keeps the names apart; the match with kRespelled is by column order.
        columns += fmt::format("{}c{} {} DEFAULT {}", i == 0 ? "" : ", ", i, kRespelled[i].type, kRespelled[i].written);
    }
    zorva::testing::PgSession s(dsn());
    // Has to come before the table: the server resolves the name in nextval to a sequence when it
    // stores the default, and an unknown one would make CREATE TABLE fail.
    s.exec("CREATE SEQUENCE n_seq; CREATE SCHEMA shop; CREATE SEQUENCE shop.\"Ticket_seq\";");
    s.exec(fmt::format("CREATE TABLE defaults ({});", columns));
    // pg_attrdef holds one row for each column with a default, so the inner join leaves out system
    // columns. Ordering by attnum gives back the order of creation, on which the pairing by index
    // below rests.
    const auto printed = s.column0(
        "SELECT pg_get_expr(d.adbin, d.adrelid) FROM pg_attribute a JOIN pg_attrdef d ON d.adrelid = a.attrelid AND "
        "d.adnum = a.attnum WHERE a.attrelid = 'defaults'::regclass ORDER BY a.attnum",
        {});
    ASSERT_TRUE(printed.has_value()) << printed.error();
    // A missing row would shift the later ones against kRespelled and compare unrelated texts, so
    // the test stops here.
    ASSERT_EQ(printed->size(), std::size(kRespelled));
    for (std::size_t i = 0; i < printed->size(); ++i) {
        const std::string current = (*printed)[i].value_or("");
        EXPECT_TRUE(same_default(kRespelled[i].written, current, kRespelled[i].type))
            << kRespelled[i].type << " DEFAULT " << kRespelled[i].written << " reads back as " << current;
    }
}

struct Pair {
    const char* written;
    const char* printed;
};

// The catalogue prints the operator behind a keyword form: LIKE becomes ~~, NOT ILIKE becomes
// !~~*, and != becomes <>. CAST and :: are one, casts of numbers such as (3)::bigint do not count,
// and a double minus cancels, so (-(-7)) equals 7. IS NOT DISTINCT FROM comes back as NOT around
// IS DISTINCT FROM, and both have to reach the same form.
TEST(SameExpression, TheCataloguesSpellingIsTheSameExpression) {
    const Pair cases[] = {
        {"((\"n\" % 3) <> (-1))", "((n % (3)::bigint) <> '-1'::integer)"},
        {"(((\"n\") / (2) - ((\"n\") % (2) < 0)::int4) > (-3))",
         "(((n / 2) - (((n % (2)::bigint) < 0))::integer) > '-3'::integer)"},
        {"((\"f\" * 2) < (3.5::float8))", "((f * (2)::double precision) < (3.5)::double precision)"},
        {"((\"n\" > (-5)) AND (\"s\" LIKE 'a%'))", "((n > '-5'::integer) AND (s ~~ 'a%'::text))"},
        {"(\"s\" NOT ILIKE 'a%')", "(s !~~* 'a%'::text)"},
        {"(\"n\" = ANY(ARRAY[(-1), 2, 3]))", "(n = ANY (ARRAY['-1'::integer, 2, 3]))"},
        {"((length(\"s\")::int8 < 10) OR (NOT (\"s\" IS NOT NULL)))",
         "(((length(s))::bigint < 10) OR (NOT (s IS NOT NULL)))"},
        {"((-\"n\") < 100)", "((- n) < 100)"},
        {"(-(-7))", "7"},
        {"(- -7)", "7"},
        {"(2*-7)", "(2 * '-7'::integer)"},
        {"(3000000000 % (-7))", "('3000000000'::bigint % ('-7'::integer)::bigint)"},
        {"CAST(\"n\" AS int8) != 1", "((n)::bigint <> 1)"},
        {"\"public\".\"twice\"(\"n\")", "twice(n)"},
        {"pg_catalog.upper(\"s\")", "upper(s)"},
        {"(nextval('\"public\".\"T_seq\"') % 100000)", "(nextval('\"T_seq\"'::regclass) % (100000)::bigint)"},
        {"CASE WHEN ((-1) < 0) THEN 'x' ELSE 'y' END", "\nCASE\n    WHEN ('-1'::integer < 0) THEN 'x'::text\n    ELSE 'y'::text\nEND"},
        {"(\"d\" + ('1 day')::interval)", "(d + '1 day'::interval)"},
        {"(\"x\" = 'it''s')", "(x = 'it''s'::text)"},
        {R"(("k" <> E'a\\b'))", R"((k <> 'a\b'::text))"},
        {"(\"b\" IS NOT DISTINCT FROM TRUE)", "(NOT (b IS DISTINCT FROM true))"},
        {"((\"n\" IS NOT DISTINCT FROM (-1)) AND (\"b\" IS NOT DISTINCT FROM (\"n\" > 0)))",
         "((NOT (n IS DISTINCT FROM '-1'::integer)) AND (NOT (b IS DISTINCT FROM (n > 0))))"},
    };
    for (const auto& c : cases) EXPECT_TRUE(same_expression(c.written, c.printed)) << c.written << " / " << c.printed;
}

// A function of schema app stays apart from the bare name, where one of public above does not.
// Literals compare by their text, so '1.0' is not '1', and a quoted "N" is not n. A minus belongs
// to its number: n - 7 and n - '-7' give 3 and 17 for n = 10.
TEST(SameExpression, AnotherExpressionIsAnother) {
    // The first pair parts at n = -1: n % 3 is -1, so the written check fails, while the floored
    // form gives (-1 + 3) % 3 = 2 and passes. In the last pair the reach of NOT differs: with b
    // true and c false the written text is false, and the printed one, NOT (false AND false), is
    // true.
    const Pair cases[] = {
        // The remainder of the floored quotient is not the server's remainder.
        {"((\"n\" % 3) <> (-1))", "((((n % (3)::bigint) + 3) % (3)::bigint) <> '-1'::integer)"},
        {"((\"n\" % 3) <> (-1))", "((n % (3)::bigint) <> 1)"},
        {"((\"n\" % 3) <> (-1))", "((n % (3)::bigint) = '-1'::integer)"},
        {"((-\"n\") < 100)", "(n < 100)"},
        {"(\"n\" - 7)", "(n + 7)"},
        {"(\"n\" - 7)", "(n - '-7'::integer)"},
        {"(\"s\" LIKE 'a%')", "(s ~~* 'a%'::text)"},
        {"(\"s\" LIKE 'a%')", "(s !~~ 'a%'::text)"},
        {"(\"n\" > 1)", "(m > 1)"},
        {"(\"N\" > 1)", "(n > 1)"},
        {"upper(\"s\")", "lower(s)"},
        {"\"app\".\"twice\"(\"n\")", "twice(n)"},
        {"(\"x\" = 'a')", "(x = 'b'::text)"},
        {"(\"x\" = '1.0')", "(x = '1'::text)"},
        {"(nextval('\"public\".\"T_seq\"') % 10)", "(nextval('\"U_seq\"'::regclass) % 10)"},
        {"(nextval('\"app\".\"T_seq\"') % 10)", "(nextval('\"T_seq\"'::regclass) % 10)"},
        {"(\"b\" IS DISTINCT FROM TRUE)", "(NOT (b IS DISTINCT FROM true))"},
        {"(\"b\" IS NOT DISTINCT FROM TRUE)", "(b IS DISTINCT FROM true)"},
        {"((\"b\" IS NOT DISTINCT FROM TRUE) AND \"c\")", "(NOT (b IS DISTINCT FROM true AND c))"},
    };
    for (const auto& c : cases) EXPECT_FALSE(same_expression(c.written, c.printed)) << c.written << " / " << c.printed;
}

// expression_form gives no value for a literal left open or a sequence name of three parts.
// same_expression still accepts two identical texts then, but not a respelled one.
TEST(SameExpression, TextThatDoesNotScanHasNoForm) {
    EXPECT_FALSE(expression_form("'open").has_value());
    EXPECT_FALSE(expression_form("nextval('a.b.c')").has_value());
    EXPECT_FALSE(same_expression("('open", "('open'::text)"));
    EXPECT_TRUE(same_expression("('open", "('open"));
}

}  // namespace
