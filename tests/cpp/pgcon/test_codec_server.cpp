// The real server is the arbiter of the wire forms: values it sends decode to
// what we expect, and what we encode it reads as the value we meant.
#include <gtest/gtest.h>

#include "pgcon/codec.hpp"
#include "pgcon/json_form.hpp"
#include "pgcon/numeric.hpp"
#include "pgcon/oids.hpp"
#include "pgcon/pg_binary.hpp"
#include "support/pg.hpp"

namespace {

using namespace zorva::pgcon;
using namespace zorva::value;

class CodecServer : public zorva::testing::PgTest {};

std::string decode_column(zorva::testing::BinaryConn& conn, const std::string& sql) {
    const auto col = conn.fetch(sql);
    if (!col.bytes) return "SQL NULL";
    auto v = decode_value(col.oid, *col.bytes, {});
    return v ? debug_string(*v) : "error: " + v.error().display();
}

TEST_F(CodecServer, NumericBothWays) {
    zorva::testing::BinaryConn conn(dsn());
    const std::pair<const char*, const char*> cases[] = {
        {"12.34", "12.34"},
        {"-0.00001234", "-0.00001234"},
        {"0.00", "0.00"},
        {"-0.000", "0.000"},
        {"120000", "120000"},
        {"1.50", "1.50"},
        {"1e3", "1000"},
        {"1.5E-3", "0.0015"},
        {"  42  ", "42"},
        {".5", "0.5"},
        {"-Infinity", "-Infinity"},
        {"INF", "Infinity"},
        {"+nan", "NaN"},
        {"123456789012345678901234567890.123456789", "123456789012345678901234567890.123456789"},
        {"99999999999999999999.99999999999999999999", "99999999999999999999.99999999999999999999"},
        {"0.000000000000000000000000000001", "0.000000000000000000000000000001"},
        {"-98765.4321e10", "-987654321000000"},
    };
    for (const auto& [text, server_text] : cases) {
        std::string body;
        ASSERT_TRUE(numeric::encode(text, body)) << text;
        // The server reads our body as the number we meant...
        EXPECT_EQ(conn.send("SELECT $1::numeric::text", oid::kNumeric, body), server_text) << text;
        // ...and its own body for that number decodes to its own text.
        EXPECT_EQ(decode_column(conn, std::string("SELECT '") + server_text + "'::numeric"),
                  std::string("Decimal(\"") + server_text + "\")");
    }
    const std::string zeros(16383, '0');
    EXPECT_EQ(conn.send("SELECT $1::numeric::text", oid::kNumeric,
                        [] {
                            std::string b;
                            (void)numeric::encode("0e-20000", b);
                            return b;
                        }()),
              "0." + zeros);
}

// Every value numeric holds: up to 131072 digits before the point and 16383
// after, more than 32767 digit groups on the wire.
TEST_F(CodecServer, TheWidestNumerics) {
    zorva::testing::BinaryConn conn(dsn());
    const std::string nines_frac(16383, '9');
    const std::string texts[] = {
        std::string(131069, '9'),
        std::string(131072, '9'),
        "-" + std::string(131072, '9') + "." + nines_frac,
        "1" + std::string(131071, '0') + "." + std::string(16382, '0') + "1",
        "-0." + nines_frac,
    };
    for (const auto& text : texts) {
        const std::string label = text.substr(0, 12) + "... (" + std::to_string(text.size()) + " characters)";
        EXPECT_TRUE(decode_column(conn, "SELECT '" + text + "'::numeric") == "Decimal(\"" + text + "\")") << label;
        std::string body;
        ASSERT_TRUE(numeric::encode(text, body)) << label;
        EXPECT_TRUE(conn.send("SELECT $1::numeric::text", oid::kNumeric, body) == text) << label;
    }
}

// jsonb stores numbers as NUMERIC: a number beyond a double is read with its
// text and written back unchanged.
TEST_F(CodecServer, JsonbNumbersBeyondADouble) {
    zorva::testing::BinaryConn conn(dsn());
    const std::string big = "1" + std::string(400, '0');
    const std::string tiny = "0." + std::string(399, '0') + "1";
    const auto col = conn.fetch("SELECT '{\"n\": 1e400, \"m\": [-1e400, 1e-400, 1.5, 7]}'::jsonb");
    ASSERT_TRUE(col.bytes);
    auto v = decode_value(col.oid, *col.bytes, {});
    ASSERT_TRUE(v) << v.error().display();
    EXPECT_EQ(debug_string(*v), "Object([(\"m\", Array([JsonNumber(\"-" + big + "\"), JsonNumber(\"" + tiny +
                                    "\"), JsonNumber(\"1.5\"), I64(7)])), (\"n\", JsonNumber(\"" + big + "\"))])");
    std::string written;
    write_cached_json(*v, written);
    EXPECT_EQ(written, "{\"m\":[-" + big + "," + tiny + ",1.5,7],\"n\":" + big + "}");
    // The server reads the written text as the document it sent.
    EXPECT_EQ(conn.send("SELECT $1::jsonb = '{\"n\": 1e400, \"m\": [-1e400, 1e-400, 1.5, 7]}'::jsonb", oid::kJsonb,
                        "\x01" + written),
              "t");
}

TEST_F(CodecServer, DecodesWhatTheServerSends) {
    zorva::testing::BinaryConn conn(dsn());
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT true", "Bool(true)"},
        {"SELECT '\\xdead'::bytea", "Bytes([222, 173])"},
        {"SELECT 'h\xc3\xa9'::text", "Str(\"h\xc3\xa9\")"},
        {"SELECT 'ab'::char(3)", "Str(\"ab \")"},
        {"SELECT 'x'::varchar(5)", "Str(\"x\")"},
        {"SELECT 'pg_class'::name", "Str(\"pg_class\")"},
        {"SELECT (-1)::int2", "I64(-1)"},
        {"SELECT (-2147483648)::int4", "I64(-2147483648)"},
        {"SELECT 9223372036854775807::int8", "I64(9223372036854775807)"},
        {"SELECT 0.1::float4", "F64(0.10000000149011612)"},
        {"SELECT 0.1::float8", "F64(0.1)"},
        {"SELECT 'NaN'::float8", "F64(NaN)"},
        {"SELECT '2000-01-02'::date", "Date(1)"},
        {"SELECT '1999-12-31'::date", "Date(-1)"},
        {"SELECT 'infinity'::date", "Date(2147483647)"},
        {"SELECT '00:00:01.5'::time", "Time(1500000)"},
        {"SELECT '2000-01-01 00:00:01'::timestamp", "Timestamp(1000000)"},
        {"SELECT '-infinity'::timestamp", "Timestamp(-9223372036854775808)"},
        {"SELECT '2000-01-01 01:00:00+01'::timestamptz", "Timestamptz(0)"},
        {"SELECT '1 mon 2 days 3 microseconds'::interval", "Interval { months: 1, days: 2, microseconds: 3 }"},
        {"SELECT '-1 year -1 second'::interval", "Interval { months: -12, days: 0, microseconds: -1000000 }"},
        {"SELECT 12.340::numeric", "Decimal(\"12.340\")"},
        {"SELECT ROW(1, NULL::text, 'x')", "Composite([I64(1), Null, Str(\"x\")])"},
        {"SELECT ROW()", "Composite([])"},
        {"SELECT '00112233-4455-6677-8899-aabbccddeeff'::uuid",
         "Uuid([0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255])"},
        {"SELECT '{\"b\": 1, \"a\": [true, null, 1.50, 12345678901234567890]}'::jsonb",
         "Object([(\"a\", Array([Bool(true), Null, JsonNumber(\"1.50\"), JsonNumber(\"12345678901234567890\")])), "
         "(\"b\", I64(1))])"},
        {"SELECT '\"x\"'::jsonb", "Str(\"x\")"},
        {"SELECT ARRAY[1, NULL, 3]::int4[]", "Array([I64(1), Null, I64(3)])"},
        {"SELECT '{}'::int8[]", "Array([])"},
        {"SELECT ARRAY[[1, 2, 3], [4, 5, 6]]", "Array([Array([I64(1), I64(2), I64(3)]), Array([I64(4), I64(5), I64(6)])])"},
        {"SELECT '[2:3]={7,8}'::int4[]", "Array([I64(7), I64(8)])"},
        {"SELECT ARRAY[true]", "Array([Bool(true)])"},
        {"SELECT ARRAY['\\x01'::bytea]", "Array([Bytes([1])])"},
        {"SELECT ARRAY[1::int2]", "Array([I64(1)])"},
        {"SELECT ARRAY['a'::text]", "Array([Str(\"a\")])"},
        {"SELECT ARRAY['a'::char(1)]", "Array([Str(\"a\")])"},
        {"SELECT ARRAY['a'::varchar]", "Array([Str(\"a\")])"},
        {"SELECT ARRAY[1.5::float4]", "Array([F64(1.5)])"},
        {"SELECT ARRAY[1.5::float8]", "Array([F64(1.5)])"},
        {"SELECT ARRAY[1.5::numeric]", "Array([Decimal(\"1.5\")])"},
        {"SELECT ARRAY[ROW(1, 'a')]", "Array([Composite([I64(1), Str(\"a\")])])"},
        {"SELECT ARRAY['00000000-0000-0000-0000-000000000001'::uuid]",
         "Array([Uuid([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1])])"},
        {"SELECT ARRAY['{\"k\": 2}'::jsonb]", "Array([Object([(\"k\", I64(2))])])"},
        {"SELECT '[1,5)'::int4range",
         "Range { lower: Some(I64(1)), upper: Some(I64(5)), inc_lower: true, inc_upper: false, empty: false }"},
        {"SELECT '(,5]'::int4range",
         "Range { lower: None, upper: Some(I64(6)), inc_lower: false, inc_upper: false, empty: false }"},
        {"SELECT 'empty'::int4range",
         "Range { lower: None, upper: None, inc_lower: false, inc_upper: false, empty: true }"},
        {"SELECT '[1.5,)'::numrange",
         "Range { lower: Some(Decimal(\"1.5\")), upper: None, inc_lower: true, inc_upper: false, empty: false }"},
        {"SELECT '[2000-01-01 00:00:01,)'::tsrange",
         "Range { lower: Some(Timestamp(1000000)), upper: None, inc_lower: true, inc_upper: false, empty: false }"},
        {"SELECT '[2000-01-01 00:00:00+00,)'::tstzrange",
         "Range { lower: Some(Timestamptz(0)), upper: None, inc_lower: true, inc_upper: false, empty: false }"},
        {"SELECT '[2000-01-02,2000-01-03]'::daterange",
         "Range { lower: Some(Date(1)), upper: Some(Date(3)), inc_lower: true, inc_upper: false, empty: false }"},
        {"SELECT '[10,20)'::int8range",
         "Range { lower: Some(I64(10)), upper: Some(I64(20)), inc_lower: true, inc_upper: false, empty: false }"},
        {"SELECT '{[1,2), [5,6)}'::int4multirange",
         "Array([Range { lower: Some(I64(1)), upper: Some(I64(2)), inc_lower: true, inc_upper: false, empty: false "
         "}, Range { lower: Some(I64(5)), upper: Some(I64(6)), inc_lower: true, inc_upper: false, empty: false }])"},
        {"SELECT '{}'::int4multirange", "Array([])"},
        {"SELECT '{[1,2)}'::nummultirange",
         "Array([Range { lower: Some(Decimal(\"1\")), upper: Some(Decimal(\"2\")), inc_lower: true, inc_upper: "
         "false, empty: false }])"},
        {"SELECT '{[2000-01-01,)}'::tsmultirange",
         "Array([Range { lower: Some(Timestamp(0)), upper: None, inc_lower: true, inc_upper: false, empty: false "
         "}])"},
        {"SELECT '{[2000-01-01+00,)}'::tstzmultirange",
         "Array([Range { lower: Some(Timestamptz(0)), upper: None, inc_lower: true, inc_upper: false, empty: false "
         "}])"},
        {"SELECT '{[2000-01-01,2000-01-02)}'::datemultirange",
         "Array([Range { lower: Some(Date(0)), upper: Some(Date(1)), inc_lower: true, inc_upper: false, empty: "
         "false }])"},
        {"SELECT '{(,3)}'::int8multirange",
         "Array([Range { lower: None, upper: Some(I64(3)), inc_lower: false, inc_upper: false, empty: false }])"},
        {"SELECT pg_sleep(0)", "Null"},
        {"SELECT 4000000000::oid", "I64(4000000000)"},
        {"SELECT '-12345.67'::money", "Str(\"-12345.67\")"},
        {"SELECT '0.05'::money", "Str(\"0.05\")"},
        {"SELECT ARRAY['2000-01-02'::date, NULL]", "Array([Date(1), Null])"},
        {"SELECT ARRAY['00:00:01'::time]", "Array([Time(1000000)])"},
        {"SELECT ARRAY['2000-01-01 00:00:01'::timestamp]", "Array([Timestamp(1000000)])"},
        {"SELECT ARRAY['2000-01-01 00:00:01+00'::timestamptz]", "Array([Timestamptz(1000000)])"},
        {"SELECT ARRAY['1 mon 2 days'::interval]", "Array([Interval { months: 1, days: 2, microseconds: 0 }])"},
        {"SELECT ARRAY['[1]'::json]", "Array([Str(\"[1]\")])"},
        {"SELECT ARRAY['n'::name]", "Array([Str(\"n\")])"},
        {"SELECT ARRAY[7::oid]", "Array([I64(7)])"},
        {"SELECT ARRAY['c'::\"char\"]", "Array([Str(\"c\")])"},
        {"SELECT ARRAY['1.5'::money]", "Array([Str(\"1.50\")])"},
        {"SELECT ARRAY['1.2.3.4'::inet]", "Array([Str(\"1.2.3.4\")])"},
        {"SELECT ARRAY[int4range(1, 2), 'empty']",
         "Array([Range { lower: Some(I64(1)), upper: Some(I64(2)), inc_lower: true, inc_upper: false, empty: false "
         "}, Range { lower: None, upper: None, inc_lower: false, inc_upper: false, empty: true }])"},
        {"SELECT ARRAY['{[2000-01-01,2000-01-02)}'::datemultirange]",
         "Array([Array([Range { lower: Some(Date(0)), upper: Some(Date(1)), inc_lower: true, inc_upper: false, "
         "empty: false }])])"},
        {"SELECT '<a/>'::xml", "error: no decoder for PostgreSQL type OID 142 \xE2\x80\x94 a built-in type this "
                               "client does not decode; cast it to text in the query"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(decode_column(conn, sql), expected) << sql;
    // Every other range and multirange array decodes too.
    for (const char* type : {"numrange", "tsrange", "tstzrange", "daterange", "int8range", "int4multirange",
                             "nummultirange", "tsmultirange", "tstzmultirange", "int8multirange", "timetz", "money",
                             "point", "lseg", "path", "box", "polygon", "line", "circle", "cidr", "macaddr",
                             "macaddr8", "bit", "varbit"}) {
        const auto got = decode_column(conn, std::string("SELECT ARRAY[]::") + type + "[]");
        EXPECT_EQ(got, "Array([])") << type;
    }
}

// The types the value model has no variant for arrive as the text the
// server's own output function writes (money aside, whose text depends on
// lc_monetary).
TEST_F(CodecServer, TypesGivenAsTheirText) {
    zorva::testing::BinaryConn conn(dsn());
    for (const char* value :
         {"point(1.5, -2)", "'[(0,0),(1e20,1)]'::path", "'((0,0),(1,1),(2,0))'::path", "'((0,0),(1,1),(2,0))'::polygon",
          "lseg(point(1,2), point(3,4))", "box(point(1,2), point(3,4))", "line(point(0,0), point(1,1))",
          "circle(point(0.1,123456789012345), 0.00001)", "point('NaN', '-Infinity')", "point(-0.0, 1e-5)",
          "'1.2.3.4/24'::inet", "'1.2.3.4'::inet", "'::ffff:1.2.3.4'::inet", "'2001:db8::1/64'::inet",
          "'10.1'::cidr", "'2001:db8::/32'::cidr", "'08:00:2b:01:02:03'::macaddr",
          "'08:00:2b:01:02:03:04:05'::macaddr8", "'03:04:05.25+05:30'::timetz", "'23:59:59.999999-01:02:03'::timetz",
          "'24:00:00+00'::timetz", "'{\"b\": 1,  \"a\": [1]}'::json", "'a'::\"char\"", "'\\351'::\"char\"",
          "''::\"char\"", "B'1011'::bit(4)", "B'101100101'::varbit", "''::varbit", "B'1'::bit(1)"}) {
        const std::string expected = zorva::testing::query_scalar(dsn(), std::string("SELECT format('%s', ") + value + ")");
        EXPECT_EQ(decode_column(conn, std::string("SELECT ") + value),
                  "Str(" + [&] {
                      std::string out;
                      append_debug_str(expected, out);
                      return out;
                  }() + ")")
            << value;
    }
}

TEST_F(CodecServer, TheServerReadsWhatWeEncode) {
    zorva::testing::BinaryConn conn(dsn());
    conn.exec("CREATE TYPE pair AS (a integer, b text); CREATE TYPE mood AS ENUM ('sad', 'happy')");
    const auto pair = PgType::composite(conn.type_oid("pair"), "pair",
                                        {{"a", builtin_type(oid::kInt4)}, {"b", builtin_type(oid::kText)}});
    const auto mood = PgType::enumeration(conn.type_oid("mood"), "mood");
    const auto mood_array = PgType::array_of(conn.type_oid("mood[]"), "_mood", mood);
    Range r;
    r.lower = std::make_unique<DecodedValue>(I64{1});
    r.upper = std::make_unique<DecodedValue>(I64{5});
    r.inc_lower = true;
    Range unbounded;
    unbounded.upper = std::make_unique<DecodedValue>(Date{1});
    unbounded.inc_upper = true;

    struct Case {
        DecodedValue value;
        PgTypePtr type;
        const char* server_text;
    };
    const Case cases[] = {
        {Bool{true}, builtin_type(oid::kBool), "true"},
        {I64{-5}, builtin_type(oid::kInt2), "-5"},
        {I64{-2147483648}, builtin_type(oid::kInt4), "-2147483648"},
        {I64{INT64_MAX}, builtin_type(oid::kInt8), "9223372036854775807"},
        {F64{1.5}, builtin_type(oid::kFloat4), "1.5"},
        {F64{0.1}, builtin_type(oid::kFloat8), "0.1"},
        {Str{"h\xc3\xa9"}, builtin_type(oid::kText), "h\xc3\xa9"},
        {Str{"happy"}, mood, "happy"},
        {Str{"00112233-4455-6677-8899-AABBCCDDEEFF"}, builtin_type(oid::kUuid),
         "00112233-4455-6677-8899-aabbccddeeff"},
        {Str{"{\"b\": 1, \"a\": 2}"}, builtin_type(oid::kJsonb), "{\"a\": 2, \"b\": 1}"},
        {Bytes{{1, 2}}, builtin_type(oid::kBytea), "\\x0102"},
        {Uuid{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}}, builtin_type(oid::kUuid),
         "00000000-0000-0000-0000-000000000009"},
        {Decimal{"1.50"}, builtin_type(oid::kNumeric), "1.50"},
        {I64{-42}, builtin_type(oid::kNumeric), "-42"},
        {F64{1e20}, builtin_type(oid::kNumeric), "100000000000000000000"},
        {F64{0.1}, builtin_type(oid::kNumeric), "0.1"},
        {Interval{14, 2, 3}, builtin_type(oid::kInterval), "P1Y2M2DT0.000003S"},
        {Date{1}, builtin_type(oid::kDate), "2000-01-02"},
        {Time{1500000}, builtin_type(oid::kTime), "00:00:01.5"},
        {Timestamp{-1000000}, builtin_type(oid::kTimestamp), "1999-12-31 23:59:59"},
        {Timestamptz{0}, builtin_type(oid::kTimestamptz), "2000-01-01 00:00:00+00"},
        {Array{}, builtin_type(oid::kInt8Array), "{}"},
        {Array{{I64{1}, DecodedValue{}}}, builtin_type(oid::kInt8Array), "{1,NULL}"},
        {Array{{Str{"sad"}, Str{"happy"}}}, mood_array, "{sad,happy}"},
        {Composite{{I64{7}, Str{"x y"}}}, pair, "(7,\"x y\")"},
        {Composite{{DecodedValue{}, Str{"z"}}}, pair, "(,z)"},
        {Composite{{I64{1}, Str{"a"}, Object{{{"k", Null{}}}}}}, builtin_type(oid::kJsonb), "[1, \"a\", {\"k\": null}]"},
        {Object{{{"b", I64{1}}, {"a", JsonNumber{"1.50"}}}}, builtin_type(oid::kJsonb), "{\"a\": 1.50, \"b\": 1}"},
        {JsonNumber{"12345678901234567890"}, builtin_type(oid::kJsonb), "12345678901234567890"},
        {r, builtin_type(oid::kInt4Range), "[1,5)"},
        {unbounded, builtin_type(oid::kDateRange), "(,2000-01-03)"},
        {Range::make_empty(), builtin_type(oid::kInt8Range), "empty"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        auto null = encode_value(c.value, *c.type, bytes);
        ASSERT_TRUE(null) << debug_string(c.value) << ": " << null.error().display();
        EXPECT_EQ(conn.send("SELECT $1::text", c.type->oid, bytes), c.server_text)
            << debug_string(c.value) << " as " << c.type->name;
    }
    // NULL is sent as no bytes at all.
    auto null = encode_value(DecodedValue{}, *builtin_type(oid::kInt4), *std::make_unique<std::string>());
    ASSERT_TRUE(null);
    EXPECT_EQ(*null, IsNull::Yes);
    EXPECT_EQ(conn.send("SELECT $1::text", oid::kInt4, std::nullopt), "NULL");
}

}  // namespace
