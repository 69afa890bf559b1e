/*
 * Checks the bytes that encode_value produces when a DecodedValue is bound as a PostgreSQL
 * parameter of a given type, and the error text when the pairing is refused. A row of value, type
 * and expected text goes through encoded(), which turns the three possible outcomes (bytes, NULL,
 * error) into one string, so success and failure can sit in the same table. The type handles at
 * the top are shared by the tests and are only read. Expected bytes are big-endian hex written out
 * by hand, except for numeric, where they come from numeric::encode. The tests do not depend on
 * each other or on their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pgcon/codec.hpp"
#include "pgcon/numeric.hpp"
#include "pgcon/oids.hpp"
#include "pgcon/test_wire.hpp"

namespace {

using namespace zorva::pgcon;
using namespace zorva::value;
using zorva::testing::hex;

// Shorthand for a built-in type's handle. It returns a PgTypePtr, so a table row can hold the type
// and dereference it later.
PgTypePtr t(std::uint32_t oid) { return builtin_type(oid); }

// The OIDs from here on are made up but not free to change: one that reaches the wire is repeated
// in an expected string. 16400 is 0x4010, the element OID that the Arrays test looks for in an
// array of this enum. Handles are built from top to bottom, so a type used by another, such as
// kMood by kMoodArray, has to stay above it.
const PgTypePtr kMood = PgType::enumeration(16400, "mood");
const PgTypePtr kDomainVarchar = PgType::domain_over(16401, "short_text", t(oid::kVarchar));
const PgTypePtr kDomainUuid = PgType::domain_over(16402, "ident", t(oid::kUuid));
const PgTypePtr kDomainNumeric = PgType::domain_over(16403, "money_amount", t(oid::kNumeric));
// Two domain layers over int8. An encoder that unwrapped a single layer would stop at "any_id" and
// not find the integer type beneath.
const PgTypePtr kDomainDomainInt8 =
    PgType::domain_over(16404, "big_id", PgType::domain_over(16405, "any_id", t(oid::kInt8)));
const PgTypePtr kDomainInt4 = PgType::domain_over(16406, "posint", t(oid::kInt4));
const PgTypePtr kDomainFloat8 = PgType::domain_over(16407, "ratio", t(oid::kFloat8));
const PgTypePtr kDomainBytea = PgType::domain_over(16408, "blob", t(oid::kBytea));
const PgTypePtr kDomainJsonb = PgType::domain_over(16409, "doc", t(oid::kJsonb));
const PgTypePtr kDomainRange = PgType::domain_over(16410, "span", t(oid::kInt4Range));
const PgTypePtr kDomainDate = PgType::domain_over(16411, "day", t(oid::kDate));
const PgTypePtr kVector = PgType::simple(16412, "vector");
// The field types matter as much as their count: a composite sends each field's OID, so int4 and
// text show up as 0x17 and 0x19 in the Composites test.
const PgTypePtr kPair = PgType::composite(16413, "pair", {{"a", t(oid::kInt4)}, {"b", t(oid::kText)}});
const PgTypePtr kTriple =
    PgType::composite(16414, "triple", {{"a", t(oid::kInt4)}, {"b", t(oid::kInt4)}, {"c", t(oid::kInt4)}});
const PgTypePtr kMoodArray = PgType::array_of(16415, "_mood", kMood);

// Numeric expectations are produced by numeric::encode, so rows that use this prove which decimal
// text a value is equivalent to, not the digit layout itself. The check is an EXPECT because the
// ASSERT macros need a function returning void; bad text is therefore recorded as a failure and a
// string is still returned.
std::string numeric_hex(const char* text) {
    std::string out;
    EXPECT_TRUE(numeric::encode(text, out)) << text;
    return hex(out);
}

// The bytes written as hex, "NULL" for a NULL parameter, or the error's text.
std::string encoded(const DecodedValue& v, const PgType& type) {
    // The buffer starts with content so that the error and NULL branches can show that bytes
    // already there stay as they were. Its length, six characters, is what substr(6) strips at the
    // end, so the two must change together.
    std::string out = "prefix";
    auto r = encode_value(v, type, out);
    if (!r) {
        EXPECT_EQ(out, "prefix") << "a failed value leaves nothing behind";
        return "error: " + r.error().display();
    }
    // A NULL has no bytes of its own. Its marker is a length of -1, which belongs to whatever
    // encloses the value, as the ffffffff entries in the array and composite tests show.
    if (*r == IsNull::Yes) {
        EXPECT_EQ(out, "prefix");
        return "NULL";
    }
    return hex(std::string_view(out).substr(6));
}

// An absent bound and a NULL bound are different inputs. std::nullopt leaves the pointer null and
// means unbounded, while a DecodedValue{} is stored as a bound that is present and NULL, which
// encoding refuses. The empty flag is independent of the bounds, so an empty range that still
// carries bounds can be built.
DecodedValue range(std::optional<DecodedValue> lower, std::optional<DecodedValue> upper, bool inc_lower,
                   bool inc_upper, bool empty = false) {
    Range r;
    if (lower) r.lower = std::make_unique<DecodedValue>(std::move(*lower));
    if (upper) r.upper = std::make_unique<DecodedValue>(std::move(*upper));
    r.inc_lower = inc_lower;
    r.inc_upper = inc_upper;
    r.empty = empty;
    return r;
}

// What expected holds depends on the loop that reads it. Rows compared with encoded() hold hex,
// "NULL" or a text starting with "error: "; the refused rows of ValuesTheTypeCannotHoldAreRefused
// hold the bare message, because that loop reads the error object itself.
struct EncodeCase {
    DecodedValue value;
    PgTypePtr type;
    std::string expected;
};

// Covers accepted pairs of one value and one type. The type decides the width and form, not the
// value: I64{1} is eight bytes for int8, 3ff0000000000000 for float8, and is refused for text in a
// later test.
TEST(BinaryEncode, ScalarRows) {
    // One expected string for four inputs: dashed, upper-case and undashed text, and a Uuid value,
    // must all end as the same sixteen bytes.
    const std::string uuid_hex = "00112233445566778899aabbccddeeff";
    // Some rows look odd but are deliberate. Interval{1, 2, 3} comes out as 3 in eight bytes, then
    // 2 and 1 in four each, since the wire order is the reverse of the members. 9007199254740993
    // is 2^53 + 1, which a double cannot hold, so it rounds to 2^53; 16777217 does the same at
    // 2^24 for float4. Oid is unsigned, so 4294967295 fits. JSON objects keep member order and
    // repeated keys, and the JSON number 1e400 becomes infinity as float8.
    const EncodeCase cases[] = {
        {DecodedValue{}, t(oid::kInt4), "NULL"},
        {DecodedValue{}, kPair, "NULL"},
        {Bool{true}, t(oid::kBool), "01"},
        {Bool{false}, t(oid::kBool), "00"},
        {I64{-2}, t(oid::kInt2), "fffe"},
        {I64{32767}, t(oid::kInt2), "7fff"},
        {I64{-5}, t(oid::kInt4), "fffffffb"},
        {I64{INT32_MIN}, t(oid::kInt4), "80000000"},
        {I64{1}, t(oid::kInt8), "0000000000000001"},
        {I64{1}, kDomainDomainInt8, "0000000000000001"},
        {F64{1.5}, t(oid::kFloat4), "3fc00000"},
        {F64{0.1}, t(oid::kFloat4), "3dcccccd"},
        {F64{1.5}, t(oid::kFloat8), "3ff8000000000000"},
        {F64{1.5}, kDomainFloat8, "3ff8000000000000"},
        {Str{"00112233-4455-6677-8899-aabbccddeeff"}, t(oid::kUuid), uuid_hex},
        {Str{"00112233-4455-6677-8899-AABBCCDDEEFF"}, t(oid::kUuid), uuid_hex},
        {Str{"00112233445566778899AaBbCcDdEeFf"}, t(oid::kUuid), uuid_hex},
        {Str{"{\"a\":1}"}, t(oid::kJsonb), "01" + hex(std::string_view("{\"a\":1}"))},
        {Str{"hi"}, t(oid::kText), "6869"},
        {Str{"hi"}, t(oid::kVarchar), "6869"},
        {Str{"hi"}, t(oid::kBpchar), "6869"},
        {Str{"hi"}, t(oid::kName), "6869"},
        {Str{"hi"}, t(oid::kBytea), "6869"},
        {Str{"hi"}, t(oid::kJson), "6869"},
        {Str{"hi"}, t(oid::kUnknown), "6869"},
        {Str{"happy"}, kMood, hex(std::string_view("happy"))},
        {Str{"hi"}, kDomainVarchar, "6869"},
        {Bytes{{0xDE, 0xAD}}, t(oid::kBytea), "dead"},
        {Bytes{{0xDE, 0xAD}}, kDomainBytea, "dead"},
        {Uuid{{0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}},
         t(oid::kUuid), uuid_hex},
        {Decimal{"1.50"}, kDomainNumeric, numeric_hex("1.50")},
        {Interval{1, 2, 3}, t(oid::kInterval), "00000000000000030000000200000001"},
        {Date{-1}, t(oid::kDate), "ffffffff"},
        {Date{3}, kDomainDate, "00000003"},
        {Time{1}, t(oid::kTime), "0000000000000001"},
        {Timestamp{2}, t(oid::kTimestamp), "0000000000000002"},
        {Timestamptz{-1}, t(oid::kTimestamptz), "ffffffffffffffff"},
        {Object{{{"b", I64{1}}, {"a", I64{2}}, {"b", Str{"x"}}}}, t(oid::kJsonb),
         "01" + hex(std::string_view("{\"b\":1,\"a\":2,\"b\":\"x\"}"))},
        {Object{}, kDomainJsonb, "01" + hex(std::string_view("{}"))},
        {Array{{I64{1}, Object{{{"a", Null{}}}}, Array{}}}, t(oid::kJsonb),
         "01" + hex(std::string_view("[1,{\"a\":null},[]]"))},
        {Array{}, kDomainJsonb, "01" + hex(std::string_view("[]"))},
        // json takes the same text, without jsonb's version byte.
        {Object{{{"b", I64{1}}, {"a", Array{{Null{}}}}}}, t(oid::kJson), hex(std::string_view("{\"b\":1,\"a\":[null]}"))},
        {Array{{I64{1}, Str{"x"}}}, t(oid::kJson), hex(std::string_view("[1,\"x\"]"))},
        {Composite{{I64{1}}}, t(oid::kJson), hex(std::string_view("[1]"))},
        {JsonNumber{"1e3"}, t(oid::kJsonb), "01" + hex(std::string_view("1e3"))},
        {JsonNumber{"1e3"}, t(oid::kText), hex(std::string_view("1e3"))},
        {JsonNumber{"1.5"}, t(oid::kFloat8), "3ff8000000000000"},
        {JsonNumber{"1.5"}, t(oid::kFloat4), "3fc00000"},
        {JsonNumber{"1e400"}, t(oid::kFloat8), "7ff0000000000000"},
        // Integers for floats, and for domains over integers, floats and
        // numeric, are sent as the base type's value.
        {I64{1}, t(oid::kFloat8), "3ff0000000000000"},
        {I64{-3}, kDomainFloat8, "c008000000000000"},
        {I64{9007199254740993}, t(oid::kFloat8), "4340000000000000"},
        {I64{2}, t(oid::kFloat4), "40000000"},
        {I64{16777217}, t(oid::kFloat4), "4b800000"},
        {I64{7}, kDomainInt4, "00000007"},
        {I64{-7}, kDomainNumeric, numeric_hex("-7")},
        {F64{2.5}, kDomainNumeric, numeric_hex("2.5")},
        {I64{4294967295}, t(oid::kOid), "ffffffff"},
        {I64{16384}, t(oid::kOid), "00004000"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every bad row. Rows have no
    // names, which is why the value and type are printed with the failure.
    for (const auto& c : cases) {
        EXPECT_EQ(encoded(c.value, *c.type), c.expected) << debug_string(c.value) << " as " << c.type->name;
    }
}

// A plain numeric parameter takes strings, decimals, integers and floats, and each must give the
// bytes of its decimal text. The float 1.5e-7 has to match 0.00000015, and INT64_MIN must keep its
// last digit, which a detour through double would lose. The wire format carries a display scale,
// so the zeros in -0.000 count. Other kinds, JSON numbers included, get a message specific to
// numeric that does not name the type.
TEST(BinaryEncode, NumericParametersTakeTheDecimalText) {
    const EncodeCase cases[] = {
        {Str{"1.5"}, t(oid::kNumeric), numeric_hex("1.5")},
        {Decimal{"-0.000"}, t(oid::kNumeric), numeric_hex("-0.000")},
        {I64{-42}, t(oid::kNumeric), numeric_hex("-42")},
        {I64{INT64_MIN}, t(oid::kNumeric), numeric_hex("-9223372036854775808")},
        {F64{1.5}, t(oid::kNumeric), numeric_hex("1.5")},
        {F64{1e20}, t(oid::kNumeric), numeric_hex("100000000000000000000")},
        {F64{1.5e-7}, t(oid::kNumeric), numeric_hex("0.00000015")},
        {F64{std::numeric_limits<double>::quiet_NaN()}, t(oid::kNumeric), numeric_hex("NaN")},
        {F64{-std::numeric_limits<double>::infinity()}, t(oid::kNumeric), numeric_hex("-Infinity")},
        {Str{"abc"}, t(oid::kNumeric), "error: invalid decimal value \"abc\": not a decimal number"},
        {Bool{true}, t(oid::kNumeric), "error: cannot bind this value as a numeric parameter"},
        {JsonNumber{"1"}, t(oid::kNumeric), "error: cannot bind this value as a numeric parameter"},
        {Array{}, t(oid::kNumeric), "error: cannot bind this value as a numeric parameter"},
        {Decimal{"1e"}, kDomainNumeric, "error: invalid decimal value \"1e\": exponent is not an integer"},
    };
    for (const auto& c : cases) EXPECT_EQ(encoded(c.value, *c.type), c.expected) << debug_string(c.value);
}

// Conversions are not guessed: a string is not parsed as an integer, a float with a whole value is
// not an int8, and a timestamp without a zone is not given one. Strings are accepted for numeric
// and uuid themselves but refused for domains over them, unlike a domain over varchar, which takes
// text.
TEST(BinaryEncode, PairsTheRulesDoNotListAreRefused) {
    // The type named in the message is the one the failing value was matched against. 3000000000
    // exceeds 2147483647 and is reported for "posint", the domain, not for int4 beneath it,
    // whereas a bad range bound is reported for int4, the range's element type. JSON numbers have
    // two messages: malformed text such as 1.5.5 is quoted, while 1e3 for int4 is well formed and
    // refused as a kind, although its value is whole. The short UUID string has 30 hex digits
    // instead of 32.
    const EncodeCase cases[] = {
        {I64{40000}, t(oid::kInt2), "error: integer 40000 is out of range for type \"int2\""},
        {I64{-32769}, t(oid::kInt2), "error: integer -32769 is out of range for type \"int2\""},
        {I64{2147483648}, t(oid::kInt4), "error: integer 2147483648 is out of range for type \"int4\""},
        {I64{3000000000}, kDomainInt4, "error: integer 3000000000 is out of range for type \"posint\""},
        {I64{-1}, t(oid::kOid), "error: integer -1 is out of range for type \"oid\""},
        {Str{"1.5"}, kDomainNumeric, "error: cannot bind a string as a parameter of type \"money_amount\""},
        {I64{1}, t(oid::kText), "error: cannot bind an integer as a parameter of type \"text\""},
        {F64{1.0}, t(oid::kInt8), "error: cannot bind a float as a parameter of type \"int8\""},
        {Bool{true}, t(oid::kInt4), "error: cannot bind a boolean as a parameter of type \"int4\""},
        {Str{"1"}, t(oid::kInt4), "error: cannot bind a string as a parameter of type \"int4\""},
        {Str{"00112233-4455-6677-8899-aabbccddeeff"}, kDomainUuid,
         "error: cannot bind a string as a parameter of type \"ident\""},
        {Str{"0011223344556677889900aabbccdd"}, t(oid::kUuid),
         "error: invalid UUID string: \"0011223344556677889900aabbccdd\""},
        {Bytes{}, t(oid::kText), "error: cannot bind a byte string as a parameter of type \"text\""},
        {Uuid{}, t(oid::kText), "error: cannot bind a UUID as a parameter of type \"text\""},
        {Decimal{"1"}, t(oid::kInt4), "error: cannot bind a decimal as a parameter of type \"int4\""},
        {Interval{}, t(oid::kInt8), "error: cannot bind an interval as a parameter of type \"int8\""},
        {Date{}, t(oid::kTimestamp), "error: cannot bind a date as a parameter of type \"timestamp\""},
        {Timestamp{}, t(oid::kTimestamptz),
         "error: cannot bind a timestamp without a time zone (a naive datetime) as a parameter of type "
         "\"timestamptz\": a datetime needs a timezone (tzinfo), or a cal::local_datetime parameter takes it as it is"},
        {Timestamptz{}, t(oid::kTimestamp), "error: cannot bind a timestamptz as a parameter of type \"timestamp\""},
        {Time{}, t(oid::kInterval), "error: cannot bind a time as a parameter of type \"interval\""},
        {Array{}, t(oid::kText), "error: cannot bind an array as a parameter of type \"text\""},
        {Array{}, t(oid::kBytea), "error: cannot bind an array as a parameter of type \"bytea\""},
        {Array{{Array{{I64{1}}}, I64{2}}}, t(oid::kInt4Array),
         "error: multidimensional arrays must have sub-arrays of matching dimensions"},
        {Array{{Array{{I64{1}}}, Array{{I64{2}, I64{3}}}}}, t(oid::kInt4Array),
         "error: multidimensional arrays must have sub-arrays of matching dimensions"},
        {Composite{{I64{1}}}, t(oid::kInt4), "error: cannot bind a composite value as a query parameter"},
        {range(I64{1}, std::nullopt, true, false), t(oid::kInt4),
         "error: cannot bind a range as a parameter of type \"int4\""},
        {range(DecodedValue{}, std::nullopt, true, false), t(oid::kInt4Range),
         "error: cannot bind a range with a NULL bound: leave the bound out instead"},
        {range(Str{"x"}, std::nullopt, true, false), t(oid::kInt4Range),
         "error: cannot bind a string as a parameter of type \"int4\""},
        {JsonNumber{"abc"}, t(oid::kInt4), "error: cannot bind the JSON number abc as a parameter of type \"int4\""},
        {JsonNumber{"1e3"}, t(oid::kInt4), "error: cannot bind a JSON number as a parameter of type \"int4\""},
        {JsonNumber{"1.5.5"}, t(oid::kFloat8),
         "error: cannot bind the JSON number 1.5.5 as a parameter of type \"float8\""},
    };
    // Here encoded() also verifies the rollback: an array or range that fails at an inner value
    // must leave no header or flag byte in the buffer.
    for (const auto& c : cases) {
        EXPECT_EQ(encoded(c.value, *c.type), c.expected) << debug_string(c.value) << " as " << c.type->name;
    }
}

// Values the parameter's type cannot hold as they are: refused with an error
// that Python turns into ValueError, never sent as a different value. Values
// that merely lose digits, and the non-finite floats where the type has them,
// still pass.
TEST(BinaryEncode, ValuesTheTypeCannotHoldAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Widening a float to double is exact, so this is precisely the largest single and has to pass
    // as 7f7fffff, while 3.5e38 has to fail.
    const double flt_max = std::numeric_limits<float>::max();
    // Names jsonb even for a domain over it, so kDomainJsonb rows share this suffix instead of
    // saying "doc". The json row spells out its own message.
    const std::string no_nan = " cannot be bound as jsonb: JSON numbers have no NaN or infinity";
    // Strings with a NUL are built with an explicit length, because construction from a plain
    // literal would stop at the first NUL and the row would test another value. For float4, a
    // nonzero input that would turn into zero is refused, but a true 0.0 is fine, as the array
    // ending in 5e-324 shows. When two things are wrong, the expected message fixes which is
    // reported: a range with an infinite bound inside jsonb gives the infinity, and an object
    // holding a time and a timestamp gives the time, its first member.
    const EncodeCase refused[] = {
        {F64{4.1e40}, t(oid::kFloat4), "4.1e40 is out of range for type \"float4\""},
        {F64{-4.1e40}, t(oid::kFloat4), "-4.1e40 is out of range for type \"float4\""},
        {F64{3.5e38}, t(oid::kFloat4), "3.5e38 is out of range for type \"float4\""},
        {Array{{F64{1.0}, F64{1e39}}}, t(oid::kFloat4Array), "1e39 is out of range for type \"float4\""},
        {JsonNumber{"1e39"}, t(oid::kFloat4), "1e39 is out of range for type \"float4\""},
        // Below the least single: PostgreSQL's input refuses it too, rather than keep a zero.
        {F64{1e-50}, t(oid::kFloat4), "1e-50 is out of range for type \"float4\""},
        {F64{-1e-46}, t(oid::kFloat4), "-1e-46 is out of range for type \"float4\""},
        {Array{{F64{0.0}, F64{5e-324}}}, t(oid::kFloat4Array), "5e-324 is out of range for type \"float4\""},
        {Object{{{"f", F64{nan}}}}, t(oid::kJsonb), "NaN" + no_nan},
        {Object{{{"a", Array{{I64{1}, Object{{{"b", F64{-inf}}}}}}}}}, kDomainJsonb, "-inf" + no_nan},
        {Composite{{F64{1.0}, F64{inf}}}, t(oid::kJsonb), "inf" + no_nan},
        {Str{std::string("a\0b", 3)}, t(oid::kText),
         "a string holding a NUL character cannot be sent as \"text\": PostgreSQL text cannot hold one"},
        {Str{std::string("\0", 1)}, kDomainVarchar,
         "a string holding a NUL character cannot be sent as \"short_text\": PostgreSQL text cannot hold one"},
        {Str{std::string("\"\0\"", 3)}, t(oid::kJsonb),
         "a string holding a NUL character cannot be sent as \"jsonb\": PostgreSQL text cannot hold one"},
        {Object{{{std::string("k\0", 2), I64{1}}}}, t(oid::kJsonb),
         "a string holding a NUL character cannot be sent as \"jsonb\": PostgreSQL text cannot hold one"},
        {Array{{I64{1}, Object{{{"a", Str{std::string("\0", 1)}}}}}}, kDomainJsonb,
         "a string holding a NUL character cannot be sent as \"jsonb\": PostgreSQL text cannot hold one"},
        {Object{{{"f", F64{nan}}}}, t(oid::kJson), "NaN cannot be bound as json: JSON numbers have no NaN or infinity"},
        {Object{{{"r", range(F64{0.0}, F64{inf}, true, false)}}}, t(oid::kJsonb), "inf" + no_nan},
        // JSON has no dates, byte strings or ranges: their tree forms would
        // store an object of a day count, bare hex digits or an object of flags.
        {Object{{{"d", Date{7305}}}}, t(oid::kJsonb),
         "a date cannot be bound inside jsonb: JSON has no such value; give its text"},
        {Array{{I64{1}, Object{{{"t", Timestamptz{0}}}}}}, kDomainJsonb,
         "a timestamptz cannot be bound inside jsonb: JSON has no such value; give its text"},
        {Composite{{Str{"x"}, Bytes{{0xde, 0xad}}}}, t(oid::kJson),
         "a byte string cannot be bound inside json: JSON has no such value; give its text"},
        {Object{{{"r", range(I64{1}, I64{2}, true, false)}}}, t(oid::kJsonb),
         "a range cannot be bound inside jsonb: JSON has no such value; give its text"},
        {Array{{Interval{1, 0, 0}}}, t(oid::kJsonb),
         "an interval cannot be bound inside jsonb: JSON has no such value; give its text"},
        {Object{{{"a", Time{0}}, {"b", Timestamp{0}}}}, t(oid::kJsonb),
         "a time cannot be bound inside jsonb: JSON has no such value; give its text"},
    };
    // Calls encode_value directly instead of encoded(), since the kind of error matters here and
    // not just its text: a caller has to be able to tell an unrepresentable value from a
    // mismatched type.
    for (const auto& c : refused) {
        std::string out = "prefix";
        auto r = encode_value(c.value, *c.type, out);
        // The lines below read r.error(), which is only meaningful after a failure, so an
        // unexpected success ends the test here. The null check on u is fatal for the same reason:
        // u is dereferenced right after it.
        ASSERT_FALSE(r) << debug_string(c.value);
        EXPECT_EQ(out, "prefix");
        const auto* u = r.error().unrepresentable_value();
        ASSERT_NE(u, nullptr) << r.error().debug();
        EXPECT_EQ(u->display(), c.expected);
        // The position is 0 even when the bad value is nested, as with 1e39 at index 1 of its
        // array, so it does not say where inside the value the problem lies.
        EXPECT_EQ(u->position(), 0u);
    }
    // The near side of the same limits. 1e-45 is below the least single, about 1.4e-45, but more
    // than half of it, so it rounds up to 00000001 and passes; -1e-46 above would round to zero.
    // Negative zero keeps its sign bit, and infinities and NaN are legal floats although JSON
    // refuses them.
    const EncodeCase passed[] = {
        {F64{flt_max}, t(oid::kFloat4), "7f7fffff"},
        {F64{3.4028235e38}, t(oid::kFloat4), "7f7fffff"},  // rounds down to the largest single
        {F64{inf}, t(oid::kFloat4), "7f800000"},
        {F64{-inf}, t(oid::kFloat4), "ff800000"},
        {F64{1e-45}, t(oid::kFloat4), "00000001"},  // the least single
        {F64{-0.0}, t(oid::kFloat4), "80000000"},
        {F64{nan}, t(oid::kFloat4), "7fc00000"},
        {Str{std::string("a\0", 2)}, t(oid::kBytea), "6100"},  // bytea takes any byte
        {F64{4.1e40}, t(oid::kFloat8), "485e1f3e31683ef6"},
        {Object{{{"f", F64{1.5}}, {"g", F64{1e300}}}}, t(oid::kJsonb),
         "01" + hex(std::string_view("{\"f\":1.5,\"g\":1e300}"))},
        // A UUID and a decimal are their text, as JSON strings.
        {Object{{{"u", Uuid{{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0, 1, 2, 3, 4, 5, 6, 0xff}}}, {"n", Decimal{"1.50"}}}},
         t(oid::kJsonb), "01" + hex(std::string_view("{\"u\":\"12345678-9abc-def0-0001-0203040506ff\",\"n\":\"1.50\"}"))},
    };
    for (const auto& c : passed) EXPECT_EQ(encoded(c.value, *c.type), c.expected) << debug_string(c.value);
}

// An array is a header followed by its elements: dimension count, NULL flag, element OID, then a
// length and lower bound for each dimension. Elements come as a four-byte length and their bytes.
TEST(BinaryEncode, Arrays) {
    // The empty array carries its element OID: 0 dimensions, no NULLs, OID 20.
    EXPECT_EQ(encoded(Array{}, *t(oid::kInt8Array)), "000000000000000000000014");
    // One dimension, NULL flag 1, element OID 0x14 (20, int8), two elements, lower bound 1. The
    // value 1 takes eight bytes, and the NULL is a length of -1 with nothing after it.
    EXPECT_EQ(encoded(Array{{I64{1}, DecodedValue{}}}, *t(oid::kInt8Array)),
              "00000001"
              "00000001"
              "00000014"
              "00000002"
              "00000001"
              "00000008"
              "0000000000000001"
              "ffffffff");
    // Without a NULL the flag is 0. The OID is 0x4010, that of the enum, not the array type's own
    // 16415.
    EXPECT_EQ(encoded(Array{{Str{"ab"}}}, *kMoodArray),
              "00000001"
              "00000000"
              "00004010"
              "00000001"
              "00000001"
              "00000002"
              "6162");
    // The message names int2, the element type, because the range check happens per element.
    EXPECT_EQ(encoded(Array{{I64{70000}}}, *t(oid::kInt2Array)),
              "error: integer 70000 is out of range for type \"int2\"");
}

// Nested lists become dimensions of a single array: inner lists add no header or length of their
// own. The NULL flag sits in the one header, so a NULL at any depth has to be reflected there,
// ahead of the elements. How far to descend depends on the element type, since for jsonb an inner
// list is itself a value.
TEST(BinaryEncode, MultidimensionalArrays) {
    // Dimensions 2 and 3, each with lower bound 1, then the six elements row by row.
    EXPECT_EQ(encoded(Array{{Array{{I64{1}, I64{2}, I64{3}}}, Array{{I64{4}, DecodedValue{}, I64{6}}}}},
                      *t(oid::kInt8Array)),
              "00000002"
              "00000001"
              "00000014"
              "00000002"
              "00000001"
              "00000003"
              "00000001"
              "000000080000000000000001"
              "000000080000000000000002"
              "000000080000000000000003"
              "000000080000000000000004"
              "ffffffff"
              "000000080000000000000006");
    // Lists of no elements are the empty array, as '{{},{}}' is.
    EXPECT_EQ(encoded(Array{{Array{}, Array{}}}, *t(oid::kInt8Array)), "000000000000000000000014");
    // Seven levels of nesting around one integer, one more than PostgreSQL's limit of six. The
    // shape is regular, so depth is the sole reason for refusal.
    const Array seven_deep{{Array{{Array{{Array{{Array{{Array{{Array{{I64{1}}}}}}}}}}}}}}};
    EXPECT_EQ(encoded(seven_deep, *t(oid::kInt8Array)),
              "error: number of array dimensions exceeds the maximum allowed (6)");
    // A list inside jsonb[] is a JSON array, not a dimension.
    EXPECT_EQ(encoded(Array{{Array{{I64{1}}}}}, *t(oid::kJsonbArray)),
              "00000001"
              "00000000"
              "00000eda"
              "00000001"
              "00000001"
              "00000004"
              "015b315d");
}

// A multirange is a count followed by each range as a length and its bytes. Unlike an array, it
// has no OID or dimensions.
TEST(BinaryEncode, Multiranges) {
    const auto multirange = std::make_shared<PgType>();
    multirange->oid = oid::kInt4Multirange;
    multirange->name = "int4multirange";
    multirange->kind = PgType::Kind::Multirange;
    // The inner type is int4, the type of the bounds, and not int4range.
    multirange->inner = t(oid::kInt4);
    // The first range is one flag byte plus two bounds of 4 + 4 bytes, 17 in all, hence 0x11. The
    // second has no upper bound, so it is 1 + 8 = 9 bytes, and its flag 12 combines 0x10 (no upper
    // bound) with 0x02 (lower bound included).
    EXPECT_EQ(encoded(Array{{range(I64{1}, I64{2}, true, false), range(I64{5}, std::nullopt, true, false)}},
                      *multirange),
              "00000002"
              "00000011"
              "02"
              "0000000400000001"
              "0000000400000002"
              "00000009"
              "12"
              "0000000400000005");
    EXPECT_EQ(encoded(Array{}, *multirange), "00000000");
    EXPECT_EQ(encoded(Array{{I64{1}}}, *multirange), "error: cannot bind an integer as a range of type \"int4multirange\"");
}

// A vector has a two-byte dimension count, two zero bytes, then four-byte floats without lengths.
// With no length there is no way to mark a NULL, so a NULL element is an error here, though an
// array accepts it. Integers and floats may be mixed, and both are sent as singles.
TEST(BinaryEncode, Vectors) {
    EXPECT_EQ(encoded(Array{{I64{1}, F64{-2.5}, F64{0.1}}}, *kVector),
              "0003"
              "0000"
              "3f800000"
              "c0200000"
              "3dcccccd");
    EXPECT_EQ(encoded(Array{}, *kVector), "00000000");
    EXPECT_EQ(encoded(Array{{F64{1.0}, Str{"a"}}}, *kVector), "error: cannot encode Str(\"a\") as a vector element");
    EXPECT_EQ(encoded(Array{{DecodedValue{}}}, *kVector), "error: cannot encode Null as a vector element");
    // Past the largest single, as pgvector's own input says; below the least,
    // zero, as pgvector's own input makes it.
    EXPECT_EQ(encoded(Array{{F64{1.0}, F64{-1e39}}}, *kVector), "error: -1e39 is out of range for type \"vector\"");
    // The same 1e-50 is refused as a float4 parameter, so the two float checks cannot be merged
    // into one.
    EXPECT_EQ(encoded(Array{{F64{1e-50}}}, *kVector), "0001000000000000");
    // One more than two bytes can count; unchecked, 65536 would wrap to a dimension of 0.
    // Parentheses choose the vector constructor that takes a count and a fill value, where braces
    // would ask for a list of elements.
    const Array huge{std::vector<DecodedValue>(65536, F64{0.0})};
    EXPECT_EQ(encoded(huge, *kVector), "error: vector has too many dimensions to encode");
    const Array largest{std::vector<DecodedValue>(65535, F64{0.0})};
    // The largest count that fits, 0xffff. Eight hex digits cover the count and the zero bytes, so
    // the 65535 floats are not compared.
    EXPECT_EQ(encoded(largest, *kVector).substr(0, 8), "ffff0000");
}

// A composite is a field count, then OID, length and bytes for each field. The OIDs come from the
// type, which is why a NULL field still announces 0x19 (text) before its length of -1.
TEST(BinaryEncode, Composites) {
    EXPECT_EQ(encoded(Composite{{I64{7}, DecodedValue{}}}, *kPair),
              "00000002"
              "00000017"
              "00000004"
              "00000007"
              "00000019"
              "ffffffff");
    EXPECT_EQ(encoded(Composite{{I64{7}, Str{"xy"}}}, *kPair),
              "00000002"
              "00000017"
              "00000004"
              "00000007"
              "00000019"
              "00000002"
              "7879");
    // The member count is compared with the type's fields, since a value carries no field names to
    // match by.
    EXPECT_EQ(encoded(Composite{{I64{1}, I64{2}}}, *kTriple),
              "error: cannot bind a composite value as triple: it has 2 member(s), the type has 3");
    // The failing field is reported by its own type, int4, and not by the composite's name.
    EXPECT_EQ(encoded(Composite{{Str{"x"}, Str{"y"}}}, *kPair),
              "error: cannot bind a string as a parameter of type \"int4\"");
    // As jsonb, a composite turns into a JSON array without field names. The decimal becomes a
    // string, which keeps its trailing zero.
    EXPECT_EQ(encoded(Composite{{I64{1}, Str{"a\"b"}, Decimal{"1.50"}, Object{{{"k", Null{}}}}}}, *t(oid::kJsonb)),
              "01" + hex(std::string_view("[1,\"a\\\"b\",\"1.50\",{\"k\":null}]")));
}

// A range starts with a flag byte: 0x01 empty, 0x02 lower included, 0x04 upper included, 0x08 no
// lower bound, 0x10 no upper bound. Bounds that exist follow, each with a length; absent ones take
// no bytes, so the flags alone tell a reader which bound comes next.
TEST(BinaryEncode, Ranges) {
    EXPECT_EQ(encoded(range(I64{1}, I64{5}, true, false), *t(oid::kInt4Range)),
              "02"
              "00000004"
              "00000001"
              "00000004"
              "00000005");
    // No lower bound (0x08) and an included upper bound (0x04) give 0c, and the single bound after
    // it is the upper one.
    EXPECT_EQ(encoded(range(std::nullopt, Date{3}, false, true), *t(oid::kDateRange)),
              "0c"
              "00000004"
              "00000003");
    // 0x08 and 0x10 together: unbounded on both sides is just the flag byte.
    EXPECT_EQ(encoded(range(std::nullopt, std::nullopt, false, false), *t(oid::kInt8Range)), "18");
    // Empty is one byte even when bounds are present.
    EXPECT_EQ(encoded(range(I64{1}, I64{5}, true, true, true), *t(oid::kInt4Range)), "01");
    // A domain over a range type is still that range.
    EXPECT_EQ(encoded(range(I64{1}, std::nullopt, true, false), *kDomainRange), "1200000004" "00000001");
    // The length 0x0c is twelve bytes: eight of numeric header and two base-10000 digits, 1 and
    // 5000. The string_view needs its explicit length of 4 because the bytes begin with NULs.
    EXPECT_EQ(encoded(range(Decimal{"1.5"}, std::nullopt, true, false), *t(oid::kNumRange)),
              "12" + hex(std::string_view("\x00\x00\x00\x0c", 4)) + numeric_hex("1.5"));
}

TEST(BinaryEncode, TextBytesAndUuidText) {
    // True marks types whose binary form is the text's own bytes. jsonb is false because of its
    // version byte and uuid because it is sixteen raw bytes. Domains follow their base: one over
    // varchar or an enum accepts, one over uuid does not.
    const std::pair<PgTypePtr, bool> cases[] = {
        {t(oid::kText), true},     {t(oid::kVarchar), true}, {t(oid::kBpchar), true},  {t(oid::kName), true},
        {t(oid::kBytea), true},    {t(oid::kJson), true},    {t(oid::kUnknown), true}, {kMood, true},
        {kDomainVarchar, true},    {t(oid::kJsonb), false},  {t(oid::kUuid), false},   {t(oid::kInt4), false},
        {kDomainUuid, false},      {t(oid::kChar), false},   {kPair, false},           {kMoodArray, false},
        {PgType::domain_over(1, "mood_domain", kMood), true},
    };
    for (const auto& [type, accepts] : cases) EXPECT_EQ(accepts_text_bytes(*type), accepts) << type->name;

    const auto expected = *parse_uuid_str("00112233445566778899aabbccddeeff");
    // Dashes are skipped wherever they stand, even after the first digit or at the end, so the
    // second spelling parses to the same value. Braces are not skipped, so the third must fail and
    // the message must quote the input unchanged.
    for (const char* text : {"00112233-4455-6677-8899-aabbccddeeff", "0-0112233445566778899aabbccddeeff-",
                             "{00112233-4455-6677-8899-aabbccddeeff}"}) {
        auto u = parse_uuid_str(text);
        if (text[0] == '{') {
            ASSERT_FALSE(u);
            EXPECT_EQ(u.error().display(), std::string("invalid UUID string: \"") + text + "\"");
        } else {
            ASSERT_TRUE(u) << text;
            EXPECT_EQ(*u, expected);
        }
    }
    // Empty, 4, 34 and 31 digits, plus one string of the right length holding a g: both the digit
    // count and each character have to be checked.
    for (const char* text : {"", "0011", "00112233445566778899aabbccddeeff00", "0011223344556677889gaabbccddeeff",
                             "00112233445566778899aabbccddeef"}) {
        EXPECT_FALSE(parse_uuid_str(text)) << text;
    }
}

}  // namespace
