// The form two texts of an expression are compared by: constants as their types print them, the
// tree the grammar reads, and, on the server, every condition and default the same as the
// catalogue prints it back, and two conditions the same exactly where the server, printing each
// back until its print no longer changes, ends with one text.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "core/diff/default_text.hpp"
#include "core/diff/expression_form.hpp"
#include "core/diff/sql_constants.hpp"
#include "core/diff/sql_expression.hpp"
#include "support/pg.hpp"

namespace expression_form_test {

using zorva::diff::constant_value_text;
using zorva::diff::DbColumn;
using zorva::diff::negated_value_text;
using zorva::diff::parse_sql_expression;
using zorva::diff::same_default;
using zorva::diff::same_expression;

// Numeric keeps the digits after the point: 1.50e1 moves the point one place and gives 15.0, while
// 1.50e-3 needs five places and gives 0.00150. Leading zeros, a plus sign, outer blanks and single
// underscores vanish, and 0x1F is read as 31.
TEST(SqlConstants, ValuesAsTheirTypesPrintThem) {
    const struct {
        const char* type;
        const char* input;
        // Empty where the text is no value of the type: 2147483648 is one past the integer
        // maximum, "1e" lacks its exponent, and "o" could begin either "on" or "off", whereas "of"
        // can only be "off".
        std::optional<std::string> value;
    } cases[] = {
        {"numeric", "1.50e1", "15.0"},
        {"numeric", "-0.0", "0.0"},
        {"numeric", "1e3", "1000"},
        {"numeric", "1.50e-3", "0.00150"},
        {"numeric", "-1.5e-3", "-0.0015"},
        {"numeric", ".5", "0.5"},
        {"numeric", "5.", "5"},
        {"numeric", "007.10", "7.10"},
        {"numeric", " +1_000.5 ", "1000.5"},
        {"numeric", "0x1F", "31"},
        {"numeric", "nan", "NaN"},
        {"numeric", "-inf", "-Infinity"},
        {"numeric", "1e", std::nullopt},
        {"numeric", "--1", std::nullopt},
        {"numeric", "1__0", std::nullopt},
        {"integer", " -0 ", "0"},
        {"integer", "0x1F", "31"},
        {"integer", "1_000", "1000"},
        {"integer", "2147483648", std::nullopt},
        {"integer", "-2147483648", "-2147483648"},
        {"integer", "1.0", std::nullopt},
        {"smallint", "32768", std::nullopt},
        {"bigint", "-9223372036854775808", "-9223372036854775808"},
        {"bigint", "9223372036854775808", std::nullopt},
        {"boolean", "t", "true"},
        {"boolean", " YES ", "true"},
        {"boolean", "of", "false"},
        {"boolean", "o", std::nullopt},
        {"regclass", "\"public\".\"n_seq\"", constant_value_text("regclass", "N_Seq")},
        {"regclass", "a.b.c", std::nullopt},
        {"text", " -0 ", " -0 "},
    };
    // The regclass row takes its expected value from the function itself: unquoted N_Seq folds to
    // n_seq and must equal the quoted name in schema public. Text passes through untouched, blanks
    // included.
    for (const auto& c : cases) EXPECT_EQ(constant_value_text(c.type, c.input), c.value) << c.type << " " << c.input;
}

// A float keeps the sign of its zero; numeric and the integers have none.
TEST(SqlConstants, OnlyAFloatZeroHasASign) {
    EXPECT_NE(constant_value_text("double precision", "-0"), constant_value_text("double precision", "0"));
    EXPECT_NE(constant_value_text("real", "-0.0"), constant_value_text("real", "0"));
    // Unlike numeric, a float keeps no trailing zeros, so 1.50 and 15e-1 come out as one text.
    EXPECT_EQ(constant_value_text("double precision", "1.50"), constant_value_text("double precision", "15e-1"));
    EXPECT_EQ(negated_value_text("double precision", *constant_value_text("double precision", "0")),
              constant_value_text("double precision", "-0"));
    // Negation works on the printed text and keeps its scale: "0.0" stays "0.0" with no sign, and
    // "-1.50" becomes "1.50".
    EXPECT_EQ(negated_value_text("numeric", "0.0"), "0.0");
    EXPECT_EQ(negated_value_text("numeric", "-1.50"), "1.50");
    // The integer range is lopsided: the smallest value has no positive partner, since 2147483648
    // does not fit. The same digits as a bigint do fit, so there the negation succeeds.
    EXPECT_EQ(negated_value_text("integer", "-2147483648"), std::nullopt);
    EXPECT_EQ(negated_value_text("bigint", "-2147483648"), "2147483648");
    // A type that is not a number has no negation, even if the text looks like one.
    EXPECT_EQ(negated_value_text("text", "1"), std::nullopt);
}

// Two texts set side by side. In the tests of conditions both are expressions; in the test of
// defaults the first is the column's type and the second the default's expression.
struct Pair {
    const char* a;
    const char* b;
};

// No column types are given to the parser here, so what is compared is precedence, grouping and
// spelling alone, not the casts a server would add.
TEST(SqlExpression, ReadsAsTheGrammarReadsIt) {
    // Precedence is PostgreSQL's: unary minus binds tighter than ^, so -a ^ 2 is (-a) ^ 2, while
    // :: binds tighter than minus, so -a::int negates the cast value. BETWEEN, ISNULL and NOT LIKE
    // are pairs of spellings for one tree, as are type aliases such as int8 and bigint.
    const Pair same[] = {
        {"-(2)", "-2"},
        {"- -2", "2"},
        {"-(-(2))", "2"},
        {"-0", "0"},
        {"-(0.0)", "-0.0"},
        {"2*-7", "2 * (-7)"},
        {"a + b * c", "a + (b * c)"},
        {"a - b - c", "(a - b) - c"},
        {"-a ^ 2", "(-a) ^ 2"},
        {"-a::int", "-(a::integer)"},
        {"a || b = c", "(a || b) = c"},
        {"a + b || c", "(a + b) || c"},
        {"NOT a = b", "NOT (a = b)"},
        {"NOT a AND b", "(NOT a) AND b"},
        {"a AND b AND c", "(a AND b) AND c"},
        {"a OR b AND c", "a OR (b AND c)"},
        {"a != b", "a <> b"},
        {"a ISNULL", "a IS NULL"},
        {"a IS NOT DISTINCT FROM b", "NOT (a IS DISTINCT FROM b)"},
        {"a IS DISTINCT FROM NULL", "a IS NOT NULL"},
        {"NULL IS NOT DISTINCT FROM a", "a IS NULL"},
        {"a BETWEEN 1 AND b", "a >= 1 AND a <= b"},
        {"a NOT BETWEEN 1 AND 2", "a < 1 OR a > 2"},
        {"a NOT LIKE 'x'", "a !~~ 'x'"},
        {"a ILIKE 'x' ESCAPE '#'", "a ~~* like_escape('x', '#')"},
        {"CAST(a AS int8)", "a::bigint"},
        {"a::timestamptz(3)", "a::timestamp(3) with time zone"},
        {"a::\"pg_catalog\".\"int8\"", "a::bigint"},
        {"date '2020-01-01'", "'2020-01-01'::date"},
        {"pg_catalog.upper(a)", "upper(a)"},
        {"E'it\\'s'", "'it''s'"},
        {"a = ANY(ARRAY[1,2])", "a = ANY (ARRAY[1, 2])"},
        {"\nCASE\n    WHEN a THEN 1\nEND", "CASE WHEN a THEN 1 END"},
    };
    for (const auto& p : same) {
        const auto a = parse_sql_expression(p.a);
        // Two texts that both fail to parse would give equal empty results, so the first must be
        // shown to have a tree before the comparison means anything.
        ASSERT_TRUE(a.has_value()) << p.a;
        EXPECT_EQ(a, parse_sql_expression(p.b)) << p.a << " / " << p.b;
    }
    // These pairs look alike but group differently: -(2 - 3) is 1 and (-2) - 3 is -5; for a = 3,
    // (-a) ^ 2 is 9 and -(a ^ 2) is -9. A NULL with a cast is not taken for the bare NULL of IS
    // NULL, and a quoted "N" keeps its case where n does not.
    const Pair different[] = {
        {"-(2 - 3)", "(-2) - 3"},
        {"a - (b - c)", "a - b - c"},
        {"-a ^ 2", "-(a ^ 2)"},
        {"-(a::int)", "(-a)::int"},
        {"(a OR b) AND c", "a OR b AND c"},
        {"a AND (b OR c)", "(a AND b) OR c"},
        {"-(2)::int", "(-2)::int"},
        {"-'2'::int", "'-2'::int"},
        {"a IS NOT DISTINCT FROM NULL::int", "a IS NULL"},
        {"\"N\"", "n"},
    };
    for (const auto& p : different) EXPECT_NE(parse_sql_expression(p.a), parse_sql_expression(p.b)) << p.a << " / " << p.b;
    // An empty result is the answer for text that is incomplete, such as "(a" or "a +", for text
    // with a token left over, such as "a b", and for forms the parser does not take, such as
    // subqueries, count(*) and bit strings.
    for (const char* text : {"SELECT 1", "count(*)", "(a", "a +", "B'101'", "a.*", "EXISTS (SELECT 1)", "a b", "'x"}) {
        EXPECT_FALSE(parse_sql_expression(text).has_value()) << text;
    }
}

// The columns the conditions below read, as the catalogue spells their types.
const std::vector<DbColumn> kColumns = {
    {.name = "n", .pg_type = "bigint"},  {.name = "i", .pg_type = "integer"},
    {.name = "h", .pg_type = "smallint"}, {.name = "f", .pg_type = "double precision"},
    {.name = "r", .pg_type = "real"},    {.name = "m", .pg_type = "numeric"},
    {.name = "s", .pg_type = "text"},    {.name = "v", .pg_type = "character varying(20)"},
    {.name = "b", .pg_type = "boolean"}, {.name = "a", .pg_type = "integer[]"},
};

// A written condition and one the catalogue printed for another text, over kColumns. Where the
// types are known, a cast the server made or dropped is the server's, and any other a
// difference.
TEST(SameExpression, KnownTypesTellTheServersCastsFromOthers) {
    // The right side carries what the server added while resolving types. In i = 2 ^ 3 the power
    // is computed in double precision, so all three integers are cast. An IN list is split: its
    // constants 1 and 2 go into one array for ANY, while the columns i and h become separate
    // equalities joined by OR. A list of rows turns into ANDs within ORs.
    const Pair same[] = {
        {"(\"n\" <> (-((-2) + (-2))))", "(n <> (- ('-2'::integer + '-2'::integer)))"},
        {"(\"n\" <> (-0))", "(n <> 0)"},
        {"((floor((\"n\")::numeric(39,20) / (((-3) + (-0)))))::int8 < 100)",
         "((floor(((n)::numeric(39,20) / (('-3'::integer + 0))::numeric)))::bigint < 100)"},
        {"(\"m\" > (-('1.5')::numeric))", "(m > (- 1.5))"},
        {"(\"m\" > (-(-('1.5')::numeric)))", "(m > (- (- 1.5)))"},
        {"(\"m\" > (-(-(-('1.5')::numeric))))", "(m > (- (- (- 1.5))))"},
        {"((\"r\" * 2) > \"f\")", "((r * (2)::double precision) > f)"},
        {"((\"h\" + \"r\") > 1)", "(((h)::double precision + r) > (1)::double precision)"},
        {"(\"n\" % 3 <> 1)", "((n % (3)::bigint) <> 1)"},
        {"(\"i\" = 2 ^ 3)", "((i)::double precision = ((2)::double precision ^ (3)::double precision))"},
        {"(floor(\"i\") > 1)", "(floor((i)::double precision) > (1)::double precision)"},
        {"(round(\"n\", 2) > 1)", "(round((n)::numeric, 2) > (1)::numeric)"},
        {"(\"m\" = ANY(ARRAY[1, 2]))", "(m = ANY ((ARRAY[1, 2])::numeric[]))"},
        {"(\"n\" IN (1, \"i\", 2, \"h\"))", "(((n = ANY (ARRAY[(1)::bigint, (2)::bigint])) OR (n = i)) OR (n = h))"},
        {"((\"n\", \"i\") IN ((1, 2), (3, 4)))", "(((n = 1) AND (i = 2)) OR ((n = 3) AND (i = 4)))"},
        {"(COALESCE(\"h\", \"i\", 3) > 0)", "(COALESCE((h)::integer, i, 3) > 0)"},
        {"((CASE WHEN \"b\" THEN \"n\" ELSE \"i\" END) > 1)", "(CASE WHEN b THEN n ELSE (i)::bigint END > 1)"},
        {"(upper(\"v\") <> 'A')", "(upper((v)::text) <> 'A'::text)"},
        {"((\"v\" || 'x') <> 'y')", "(((v)::text || 'x'::text) <> 'y'::text)"},
        {"((\"n\")::int8 > 1)", "(n > 1)"},
        {"(\"i\" > '5')", "(i > 5)"},
        {"(\"a\" = ARRAY[]::int4[])", "(a = ARRAY[]::integer[])"},
        {"(\"n\" > 2147483648)", "(n > '2147483648'::bigint)"},
        {"(\"n\" > -2147483648)", "(n > '-2147483648'::integer)"},
    };
    // The column list tells whether a cast changes anything: n is already bigint, so a written
    // (n)::int8 may be missing from the print.
    for (const auto& p : same) EXPECT_TRUE(same_expression(p.a, p.b, kColumns)) << p.a << " / " << p.b;
    // Each right side has a cast or grouping that the left one would not produce. With n = 3, the
    // float8 division gives 1.5 > 1, true, but the bigint division gives 1 > 1, false. Equal value
    // is not enough either: a doubly negated numeric 2 differs from a plain 2, because the
    // operators stay in the stored expression.
    const Pair different[] = {
        {"(\"n\" <> (-(2 - 3)))", "(n <> ('-2'::integer - 3))"},
        {"(\"f\" <> (-(0.0::float8)))", "(f <> (0.0)::double precision)"},
        {"(\"f\" <> '-0'::float8)", "(f <> '0'::double precision)"},
        {"(\"m\" <> (-(-('2')::numeric)))", "(m <> '2'::numeric)"},
        {"(\"i\" <> (-((-1))::int4))", "(i <> 1)"},
        {"(\"f\" > 3)", "((f)::bigint > 3)"},
        {"((\"n\")::float8 / 2 > 1)", "((n / 2) > 1)"},
        {"((\"n\" / 2) > 1)", "(((n)::double precision / (2)::double precision) > (1)::double precision)"},
        {"(\"n\" IN (1, 2))", "(n = ANY (ARRAY[1, 2]))"},
        {"(\"i\" > (\"h\")::int4)", "((i)::smallint > h)"},
        {"(COALESCE(\"h\", \"i\") > 0)", "(COALESCE(h, (i)::smallint) > 0)"},
        {"(\"m\" > 1)", "(m > (1)::double precision)"},
    };
    for (const auto& p : different) EXPECT_FALSE(same_expression(p.a, p.b, kColumns)) << p.a << " / " << p.b;
}

// Gives the tests a live table t to ask the server about. printed and printed_default each create
// an object, read its expression back from the catalogue and remove the object again, so calls can
// follow one another freely; settled repeats printed until the text is stable.
class ExpressionFormServer : public zorva::testing::PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        // A fatal failure or a skip inside the base SetUp returns from that function only, so it
        // has to be checked for here before a connection is attempted.
        if (HasFatalFailure() || IsSkipped()) return;
        session_.emplace(dsn());
        // The names and types match kColumns above, so a condition can be used with either list.
        session_->exec("CREATE TABLE t (n int8, i int4, h int2, f float8, r float4, m numeric, s text, v varchar(20), "
                       "b bool, a int4[])");
        // format_type with atttypmod keeps the length in character varying(20). Positive attnum
        // values leave out the system columns, and the order is that of the table's definition.
        const auto read = session_->column0(
            "SELECT attname || ':' || format_type(atttypid, atttypmod) FROM pg_attribute "
            "WHERE attrelid = 't'::regclass AND attnum > 0 ORDER BY attnum",
            {});
        ASSERT_TRUE(read.has_value()) << read.error();
        for (const auto& row : *read) {
            // The row is split at its first colon, which is the separator because none of the
            // column names contains one.
            const auto colon = row->find(':');
            columns_.push_back({.name = row->substr(0, colon), .pg_type = row->substr(colon + 1)});
        }
    }

    // The catalogue's print of a condition over t.
    std::string printed(const std::string& condition) {
        // The table is empty, so no row can violate the condition; the server just has to parse
        // it, resolve its types and store it.
        session_->exec(fmt::format("ALTER TABLE t ADD CONSTRAINT c CHECK ({})", condition));
        const auto read = session_->column0(
            "SELECT pg_get_expr(conbin, conrelid) FROM pg_constraint WHERE conname = 'c' AND conrelid = 't'::regclass", {});
        // The constraint must go before the next call, which adds another under the same name c.
        session_->exec("ALTER TABLE t DROP CONSTRAINT c");
        EXPECT_TRUE(read.has_value() && read->size() == 1) << condition;
        // A failed read or a null print becomes an empty string. The expectation before it has by
        // then recorded the failure along with the condition's text.
        return read && read->size() == 1 ? read->front().value_or("") : std::string();
    }

    // The server's own normal form: the print printed again until it prints itself.
    std::string settled(std::string condition) {
        // At most five rounds, so a print that kept changing could not loop forever; in that case
        // the last print is returned. For ("n" <> (-0)) the first round gives (n <> 0), which
        // differs from the input, and the second gives the same text again and stops.
        for (int i = 0; i < 5; ++i) {
            std::string again = printed(condition);
            if (again == condition) break;
            condition = std::move(again);
        }
        return condition;
    }

    // The counterpart of printed for defaults. The column type matters, because the server
    // converts the default to it and may store a cast.
    std::string printed_default(const std::string& type, const std::string& value) {
        session_->exec(fmt::format("CREATE TABLE d (x {} DEFAULT {})", type, value));
        // Table d has one column with one default, so a single row is expected from pg_attrdef.
        const auto read = session_->column0(
            "SELECT pg_get_expr(adbin, adrelid) FROM pg_attrdef WHERE adrelid = 'd'::regclass", {});
        // Dropping the table frees the name d for the next default, and it happens before the
        // result is judged.
        session_->exec("DROP TABLE d");
        EXPECT_TRUE(read.has_value() && read->size() == 1) << value;
        return read && read->size() == 1 ? read->front().value_or("") : std::string();
    }

    // Optional because the connection can be opened only once the base SetUp has run and dsn() is
    // usable.
    std::optional<zorva::testing::PgSession> session_;
    // The types as this server spells them, read in SetUp, so the server tests do not lean on the
    // handwritten kColumns.
    std::vector<DbColumn> columns_;
};

// Conditions as the compiler writes them (and some it may): each is the same as its print,
// and the print the same as its own print.
TEST_F(ExpressionFormServer, EveryConditionIsTheSameAsItsPrint) {
    // The list covers places where the print strays furthest from the text: signs folded into
    // constants, casts between number types, IN and BETWEEN rewritten, CASE branches brought to
    // one type, and empty arrays. A new kind of expression belongs here as well as in the tests
    // that need no server.
    const char* conditions[] = {
        "(\"n\" <> (-((-2) + (-2))))",
        "(\"n\" > (-((-3) % 5)))",
        "(\"n\" <> (-0))",
        "(\"n\" <> (-(0)))",
        "((floor((\"n\")::numeric(39,20) / (((-3) + (-0)))))::int8 < 100)",
        "(\"n\" <> (-((-1) * 2)))",
        "((\"n\" * (-((-2) + 1))) < 100)",
        "(COALESCE(\"n\", (-0)) > (-100))",
        "((\"n\" = ANY(ARRAY[(-0), 1, 2, (-1), (-2)])) OR TRUE)",
        "((-(\"n\" % (-3))) < 5)",
        "((-(-\"n\")) > (-100))",
        "((\"r\" * 2) > \"f\")",
        "((\"h\" + \"r\") > 1)",
        "(\"m\" > 1.5e-3)",
        "(\"m\" > 1e3)",
        "(\"m\" > (-('1.5')::numeric))",
        "(\"m\" <> (-(-(-('2')::numeric))))",
        "(\"m\" > (-(-('0.10')::numeric)))",
        "(\"m\" = ANY(ARRAY[1, 2]))",
        "(\"n\" IN (1, \"i\", 2, \"h\"))",
        "((\"n\", \"i\") IN ((1, 2), (3, 4)))",
        "(\"n\" NOT IN (1, 2, -3))",
        "(\"n\" BETWEEN 1 AND \"i\")",
        "(\"n\" NOT BETWEEN SYMMETRIC 5 AND 1)",
        "(\"n\" IS DISTINCT FROM NULL)",
        "(\"n\" IS NOT DISTINCT FROM 1)",
        "(upper(\"v\") <> 'A')",
        "(length(\"v\") > 2)",
        "(length('abc') > \"i\")",
        "((\"v\" || 'x') <> 'y')",
        "(\"s\" LIKE 'a%' ESCAPE '#')",
        "(\"s\" NOT ILIKE 'a%')",
        "(round(\"n\", 2) > 1)",
        "(floor(\"i\") > 1)",
        "(\"i\" = 2 ^ 3)",
        "((CASE WHEN \"b\" THEN \"n\" ELSE \"i\" END) > 1)",
        "((CASE \"i\" WHEN 1 THEN 'a' WHEN -2 THEN 'b' END) <> \"s\")",
        "(COALESCE(\"h\", \"i\", 3) > 0)",
        "(GREATEST(\"h\", \"n\", 0.5) > 1)",
        "(NULLIF(\"i\", 0) > 1)",
        "((\"a\" = '{}') OR (\"a\" = ARRAY[]::int4[]))",
        "(\"a\"[1] > -1)",
        "(\"n\" > 2147483648)",
        "(\"n\" > -2147483648)",
        "(\"f\" > (-(0.0::float8)))",
        "(\"f\" <> '-0'::float8)",
        "(\"r\" <> (-(1.5)::float4))",
        "(\"s\" = ('it''s' COLLATE \"C\"))",
        "(\"i\" > '5')",
        "((\"n\")::int8 > 1)",
        "((\"f\")::int8 > 3)",
        "(\"f\" > \"n\")",
        "(((\"n\")::float8 / 2) > 1)",
        "((\"n\" / 2) > 1)",
        "(\"s\" <> (\"n\")::text)",
        "(strpos(\"s\", 'x') <> 0)",
        "(\"b\" IS NOT TRUE)",
        "(NOT (\"b\" AND (\"n\" > 1)) OR (\"i\" < 2) OR (\"h\" = 3))",
        "(sin(\"f\") > 0)",
        "(nextval('t_seq') > 0 OR TRUE)",
    };
    // The sequence must exist before the loop: the nextval condition names it, and the server
    // looks the name up when the constraint is added.
    session_->exec("CREATE SEQUENCE t_seq");
    for (const char* condition : conditions) {
        const std::string print = printed(condition);
        // The written text goes first and the catalogue's second, with the column types read from
        // t.
        EXPECT_TRUE(same_expression(condition, print, columns_)) << condition << "\n  prints " << print;
        // The print is fed back as if someone had written it, since a second pass can still change
        // it, for instance where a cast constant is read anew.
        const std::string again = printed(print);
        EXPECT_TRUE(same_expression(print, again, columns_)) << print << "\n  prints " << again;
    }
}

// Near pairs of conditions: the form makes them one exactly where the server, printing each
// back until the print no longer changes, ends with one text.
TEST_F(ExpressionFormServer, TwoConditionsAreOneWhereTheServerStoresOne) {
    // No expected answer stands beside the pairs; the server supplies it. Some are meant to agree,
    // such as n > -2147483648 with and without its int4 cast or not is for the server to say, and
    // others plainly differ, such as v = 'a' and v = 'b'.
    const Pair pairs[] = {
        {"(\"n\" <> (-(2 - 3)))", "(\"n\" <> ((-2) - 3))"},
        {"(\"n\" <> (-0))", "(\"n\" <> 0)"},
        {"(\"n\" <> (-(-(2))))", "(\"n\" <> 2)"},
        {"(\"f\" <> (-(0.0::float8)))", "(\"f\" <> (0.0::float8))"},
        {"(\"f\" <> ((-0.0)::float8))", "(\"f\" <> (0.0::float8))"},
        {"(\"f\" <> '-0'::float8)", "(\"f\" <> '0'::float8)"},
        {"(\"m\" <> '-0'::numeric)", "(\"m\" <> '0'::numeric)"},
        {"(\"m\" <> (-(-('2')::numeric)))", "(\"m\" <> ('2')::numeric)"},
        {"(\"m\" <> (-(-('1.5')::numeric)))", "(\"m\" <> ('1.5')::numeric)"},
        {"(\"m\" <> (-('1.5')::numeric))", "(\"m\" <> -1.5)"},
        {"(\"i\" <> (-((-1))::int4))", "(\"i\" <> 1)"},
        {"(\"i\" <> (-((1))::int4))", "(\"i\" <> -1)"},
        {"((\"f\")::int8 > 3)", "(\"f\" > 3)"},
        {"(((\"n\")::float8 / 2) > 1)", "((\"n\" / 2) > 1)"},
        {"((\"n\" % 3) <> 1)", "((\"n\" % (3)::int8) <> 1)"},
        {"((-\"n\" ^ 2) > 1)", "((-(\"n\" ^ 2)) > 1)"},
        {"(((\"n\" - 1) - 2) > 0)", "((\"n\" - (1 - 2)) > 0)"},
        {"(\"b\" OR (\"n\" > 1) AND (\"i\" > 1))", "((\"b\" OR (\"n\" > 1)) AND (\"i\" > 1))"},
        {"(\"n\" IN (1, 2))", "(\"n\" = ANY(ARRAY[1, 2]))"},
        {"(\"n\" IN (1, 2))", "(\"n\" = ANY(ARRAY[1, 2]::int8[]))"},
        {"(\"n\" IN (1, 2))", "((\"n\" = 1) OR (\"n\" = 2))"},
        {"(2147483648 > \"n\")", "((2147483648)::int8 > \"n\")"},
        {"(\"n\" > -2147483648)", "(\"n\" > (-2147483648)::int4)"},
        {"((\"i\" * 2) > -(1.5))", "((\"i\" * 2) > -1.5)"},
        {"(\"s\" = 'a')", "(\"s\" = 'a'::text)"},
        {"(\"s\" = 'a')", "(\"s\" = 'a'::varchar)"},
        {"(\"v\" = 'a')", "((\"v\")::text = 'a')"},
        {"(\"v\" = 'a')", "(\"v\" = 'b')"},
        {"(\"i\" > (\"h\")::int4)", "(\"i\" > \"h\")"},
        {"(\"i\" > (\"h\")::int8)", "(\"i\" > \"h\")"},
        {"(COALESCE(\"h\", \"i\") > 0)", "(COALESCE(\"h\", (\"i\")::int2) > 0)"},
        {"(\"m\" > 1)", "(\"m\" > 1.0)"},
        {"(\"m\" > 1.0)", "(\"m\" > 1.00)"},
        {"(\"f\" > 1.0)", "(\"f\" > 1)"},
        {"((-(\"n\")) > 1)", "((0 - \"n\") > 1)"},
        {"(\"n\" IS NOT DISTINCT FROM NULL)", "(\"n\" IS NULL)"},
        {"(\"n\" BETWEEN 1 AND 2)", "((\"n\" >= 1) AND (\"n\" <= 2))"},
    };
    for (const auto& p : pairs) {
        // Both sides are settled before they are compared, because two texts may print differently
        // at first and still meet after another round.
        const bool one = settled(p.a) == settled(p.b);
        // The second text is passed as its print and the first as written, as when a schema is
        // compared with a catalogue. The result must equal the server's verdict in both
        // directions, so a false match fails just as a missed one does.
        EXPECT_EQ(same_expression(p.a, printed(p.b), columns_), one)
            << p.a << "\n  " << p.b << "\n  the server ends with " << settled(p.a) << "\n  and " << settled(p.b);
    }
}

// Defaults the export writes: each is the same as the catalogue's print of it.
TEST_F(ExpressionFormServer, EveryDefaultIsTheSameAsItsPrint) {
    // Several entries are whole-number divisions rounded down. For -7 and -2, the server's
    // division gives 3 and the remainder is -1, which is not above 0, so nothing is subtracted and
    // the result is 3. In the COALESCE entry 7 / 2 gives 3 with remainder 1, not below 0, so the
    // negated value is -3.
    const Pair defaults[] = {
        {"int8", "(-((-2) + (-2)))"},
        {"int8", "(-((-3) % 5))"},
        {"int8", "(-0)"},
        {"int8", "(-(0))"},
        {"int8", "(floor((2)::numeric(39,20) / (((-3) + (-0)))))::int8"},
        {"int8", "(((-7))::int8 / ((-2)) - (((-7)) % ((-2)) > 0)::int4)"},
        {"int8", "COALESCE((-((7)::int8 / (2) - ((7) % (2) < 0)::int4)), 3)"},
        {"int4", "((-3))::int4"},
        {"int2", "((-3))::int2"},
        {"float8", "(-(0.0::float8))"},
        {"float8", "'-0'::float8"},
        {"float8", "((1)::float8 / 3)"},
        {"numeric", "(-('1.5')::numeric)"},
        {"numeric", "(-(-('0.10')::numeric))"},
        {"numeric", "((-(1.5::float8)))::numeric"},
        {"text", "((-0))::text"},
        {"text", "('a' || 'b')"},
        {"text", "upper('x')"},
        {"bool", "((-1) = ANY(ARRAY[(-1), 2]))"},
        {"bool", "((-0) IN (1, -2))"},
        {"int8", "length('abc')::int8"},
    };
    for (const auto& d : defaults) {
        const std::string print = printed_default(d.a, d.b);
        // The column type is handed over as well, since a default has no columns to take types
        // from and a cast to that type may be the server's own.
        EXPECT_TRUE(same_default(d.b, print, d.a)) << d.a << " DEFAULT " << d.b << "\n  prints " << print;
    }
}

}  // namespace expression_form_test
