#include <gtest/gtest.h>

#include <cstring>

#include "pgcon/codec.hpp"
#include "pgcon/oids.hpp"
#include "pgcon/test_wire.hpp"

namespace {

using namespace zorva::pgcon;
using zorva::testing::array_wire;
using zorva::testing::as_bytes;
using zorva::testing::decoded;
using zorva::testing::int4_wire;
using zorva::testing::Wire;

struct Case {
    std::uint32_t oid;
    Wire wire;
    std::string expected;
};

Wire float4_wire(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return Wire().u32(u);
}
Wire float8_wire(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    return Wire().i64(static_cast<std::int64_t>(u));
}
Wire numeric_12_34() { return Wire().i16(2).i16(0).u16(0).i16(2).i16(12).i16(3400); }
Wire range_wire(std::uint8_t flags, std::initializer_list<const Wire*> bounds) {
    Wire w;
    w.u8(flags);
    for (const auto* b : bounds) w.piece(*b);
    return w;
}

TEST(BinaryDecode, EveryNativeScalarType) {
    const Wire uuid = Wire().raw(std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16));
    const Case cases[] = {
        {oid::kBool, Wire(), "Bool(false)"},
        {oid::kBool, Wire().u8(0), "Bool(false)"},
        {oid::kBool, Wire().u8(1), "Bool(true)"},
        {oid::kBool, Wire().u8(2), "Bool(true)"},
        {oid::kBytea, Wire().u8(1).u8(2), "Bytes([1, 2])"},
        {oid::kBytea, Wire(), "Bytes([])"},
        {oid::kName, Wire().raw("pg_class"), "Str(\"pg_class\")"},
        {oid::kText, Wire().raw("h\xc3\xa9"), "Str(\"h\xc3\xa9\")"},
        {oid::kUnknown, Wire().raw("x"), "Str(\"x\")"},
        {oid::kBpchar, Wire().raw("ab "), "Str(\"ab \")"},
        {oid::kVarchar, Wire(), "Str(\"\")"},
        {oid::kInt8, Wire().i64(-2), "I64(-2)"},
        {oid::kInt8, Wire().i64(INT64_MIN), "I64(-9223372036854775808)"},
        {oid::kInt2, Wire().u16(0xFFFF), "I64(-1)"},
        {oid::kInt2, Wire().i16(32767), "I64(32767)"},
        {oid::kInt4, Wire().i32(-5), "I64(-5)"},
        {oid::kFloat4, float4_wire(1.5f), "F64(1.5)"},
        {oid::kFloat4, float4_wire(0.1f), "F64(0.10000000149011612)"},
        {oid::kFloat8, float8_wire(0.1), "F64(0.1)"},
        {oid::kDate, Wire().i32(-1), "Date(-1)"},
        {oid::kDate, Wire().i32(INT32_MAX), "Date(2147483647)"},
        {oid::kTime, Wire().i64(1000000), "Time(1000000)"},
        {oid::kTimestamp, Wire().i64(86400000000), "Timestamp(86400000000)"},
        {oid::kTimestamptz, Wire().i64(86400000000), "Timestamptz(86400000000)"},
        {oid::kTimestamp, Wire().i64(INT64_MIN), "Timestamp(-9223372036854775808)"},
        {oid::kInterval, Wire().i64(3).i32(2).i32(1), "Interval { months: 1, days: 2, microseconds: 3 }"},
        {oid::kInterval, Wire().i64(-1).i32(-2).i32(-3), "Interval { months: -3, days: -2, microseconds: -1 }"},
        {oid::kNumeric, numeric_12_34(), "Decimal(\"12.34\")"},
        {oid::kUuid, uuid, "Uuid([0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255])"},
        {oid::kJsonb, Wire().u8(1).raw("{\"b\":1,\"a\":[true,null]}"),
         "Object([(\"a\", Array([Bool(true), Null])), (\"b\", I64(1))])"},
        {oid::kJsonb, Wire().u8(7).raw(" \"x\" "), "Str(\"x\")"},  // the version byte is not checked
        {oid::kRecord, Wire().i32(2).u32(oid::kInt4).piece(int4_wire(9)).u32(oid::kText).null_piece(),
         "Composite([I64(9), Null])"},
        {oid::kRecord, Wire().i32(0), "Composite([])"},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.oid, c.wire), c.expected) << c.oid;
}

TEST(BinaryDecode, EveryNativeArrayType) {
    const Wire one_bool = Wire().u8(1), one_bytes = Wire().u8(7), short_one = Wire().i16(3), int_one = int4_wire(4),
               text_one = Wire().raw("t"), long_one = Wire().i64(8), single = float4_wire(0.5f),
               dbl = float8_wire(0.25), num = numeric_12_34(), rec = Wire().i32(1).u32(oid::kInt4).piece(int4_wire(1)),
               uuid = Wire().raw(std::string(16, '\x01')), json = Wire().u8(1).raw("1.0");
    const Case cases[] = {
        {oid::kBoolArray, array_wire(oid::kBool, {&one_bool}), "Array([Bool(true)])"},
        {oid::kByteaArray, array_wire(oid::kBytea, {&one_bytes}), "Array([Bytes([7])])"},
        {oid::kInt2Array, array_wire(oid::kInt2, {&short_one}), "Array([I64(3)])"},
        {oid::kInt4Array, array_wire(oid::kInt4, {&int_one, nullptr}), "Array([I64(4), Null])"},
        {oid::kTextArray, array_wire(oid::kText, {&text_one}), "Array([Str(\"t\")])"},
        {oid::kBpcharArray, array_wire(oid::kBpchar, {&text_one}), "Array([Str(\"t\")])"},
        {oid::kVarcharArray, array_wire(oid::kVarchar, {&text_one}), "Array([Str(\"t\")])"},
        {oid::kInt8Array, array_wire(oid::kInt8, {&long_one}), "Array([I64(8)])"},
        {oid::kFloat4Array, array_wire(oid::kFloat4, {&single}), "Array([F64(0.5)])"},
        {oid::kFloat8Array, array_wire(oid::kFloat8, {&dbl}), "Array([F64(0.25)])"},
        {oid::kNumericArray, array_wire(oid::kNumeric, {&num}), "Array([Decimal(\"12.34\")])"},
        {oid::kRecordArray, array_wire(oid::kRecord, {&rec}), "Array([Composite([I64(1)])])"},
        {oid::kUuidArray, array_wire(oid::kUuid, {&uuid}),
         "Array([Uuid([1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1])])"},
        {oid::kJsonbArray, array_wire(oid::kJsonb, {&json}), "Array([JsonNumber(\"1.0\")])"},
        // The element OID comes from the header, not from the array's own type.
        {oid::kInt4Array, array_wire(oid::kText, {&text_one}), "Array([Str(\"t\")])"},
        {oid::kInt8Array, Wire().i32(0).i32(0).u32(oid::kInt8), "Array([])"},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.oid, c.wire), c.expected) << c.oid;
}

TEST(BinaryDecode, RangesAndMultirangesOfEveryElementType) {
    const Wire i4 = int4_wire(1), i4b = int4_wire(5), i8 = Wire().i64(2), num = numeric_12_34(),
               ts = Wire().i64(10), ts2 = Wire().i64(20), d = Wire().i32(3);
    const Case cases[] = {
        {oid::kInt4Range, range_wire(0x02, {&i4, &i4b}),
         "Range { lower: Some(I64(1)), upper: Some(I64(5)), inc_lower: true, inc_upper: false, empty: false }"},
        {oid::kNumRange, range_wire(0x06, {&num, &num}),
         "Range { lower: Some(Decimal(\"12.34\")), upper: Some(Decimal(\"12.34\")), inc_lower: true, inc_upper: "
         "true, empty: false }"},
        {oid::kTsRange, range_wire(0x00, {&ts, &ts2}),
         "Range { lower: Some(Timestamp(10)), upper: Some(Timestamp(20)), inc_lower: false, inc_upper: false, "
         "empty: false }"},
        {oid::kTstzRange, range_wire(0x10 | 0x02, {&ts}),
         "Range { lower: Some(Timestamptz(10)), upper: None, inc_lower: true, inc_upper: false, empty: false }"},
        {oid::kDateRange, range_wire(0x08, {&d}),
         "Range { lower: None, upper: Some(Date(3)), inc_lower: false, inc_upper: false, empty: false }"},
        {oid::kInt8Range, range_wire(0x18, {}),
         "Range { lower: None, upper: None, inc_lower: false, inc_upper: false, empty: false }"},
        {oid::kInt8Range, range_wire(0x02, {&i8, &i8}),
         "Range { lower: Some(I64(2)), upper: Some(I64(2)), inc_lower: true, inc_upper: false, empty: false }"},
        // Flag 0x01 is the empty range whatever follows.
        {oid::kInt4Range, Wire().u8(0x01).raw("garbage"),
         "Range { lower: None, upper: None, inc_lower: false, inc_upper: false, empty: true }"},
        {oid::kInt4Range, range_wire(0x12, {&i4}),
         "Range { lower: Some(I64(1)), upper: None, inc_lower: true, inc_upper: false, empty: false }"},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.oid, c.wire), c.expected) << c.oid;

    const Wire r1 = range_wire(0x02, {&i4, &i4b}), empty = Wire().u8(0x01), rts = range_wire(0x18, {}),
               rd = range_wire(0x12, {&d}), rn = range_wire(0x18, {});
    const std::pair<std::uint32_t, const Wire*> multi[] = {
        {oid::kInt4Multirange, &r1}, {oid::kNumMultirange, &rn},  {oid::kTsMultirange, &rts},
        {oid::kTstzMultirange, &rts}, {oid::kDateMultirange, &rd}, {oid::kInt8Multirange, &empty},
    };
    for (const auto& [oid, r] : multi) {
        const auto text = decoded(oid, Wire().i32(2).piece(*r).piece(*r));
        EXPECT_TRUE(text.starts_with("Array([Range {")) << text;
        EXPECT_EQ(text.find("error"), std::string::npos) << text;
    }
    EXPECT_EQ(decoded(oid::kInt4Multirange, Wire().i32(2).piece(r1).piece(empty)),
              "Array([Range { lower: Some(I64(1)), upper: Some(I64(5)), inc_lower: true, inc_upper: false, empty: "
              "false }, Range { lower: None, upper: None, inc_lower: false, inc_upper: false, empty: true }])");
    EXPECT_EQ(decoded(oid::kInt4Multirange, Wire().i32(0)), "Array([])");
    EXPECT_EQ(decoded(oid::kDateMultirange, Wire().i32(1).piece(rd)),
              "Array([Range { lower: Some(Date(3)), upper: None, inc_lower: true, inc_upper: false, empty: false }])");
}

TEST(BinaryDecode, WrongLengthsAndBadTextAreErrors) {
    const std::string wire_length = "error: could not convert slice to array";
    const Case cases[] = {
        {oid::kInt4, Wire().u8(0).u8(0).u8(1), wire_length},
        {oid::kInt2, Wire().i32(1), wire_length},
        {oid::kInt8, Wire().i32(1), wire_length},
        {oid::kFloat4, Wire().i64(1), wire_length},
        {oid::kFloat8, Wire().i32(1), wire_length},
        {oid::kDate, Wire(), wire_length},
        {oid::kTime, Wire().i32(1), wire_length},
        {oid::kTimestamp, Wire().i32(1), wire_length},
        {oid::kTimestamptz, Wire().i64(1).u8(0), wire_length},
        {oid::kUuid, Wire().raw(std::string(15, 'x')), wire_length},
        {oid::kInterval, Wire().i64(1).i32(1).u8(0).u8(0).u8(0), "error: malformed interval: expected 16 bytes, got 15"},
        {oid::kText, Wire().raw("ok\xff"), "error: invalid utf-8 sequence of 1 bytes from index 2"},
        {oid::kVarchar, Wire().raw("\xe2\x82"), "error: incomplete utf-8 byte sequence from index 0"},
        {oid::kName, Wire().raw("\xed\xa0\x80"), "error: invalid utf-8 sequence of 1 bytes from index 0"},
        {oid::kJsonb, Wire().u8(1).raw("\"\xc0\xaf\""), "error: invalid utf-8 sequence of 1 bytes from index 1"},
        {oid::kJsonb, Wire(), "error: malformed jsonb: no format version byte"},
        {oid::kNumeric, Wire().i16(0).i16(0).u16(0xE000).i16(0), "error: malformed numeric: unknown sign 0xE000"},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.oid, c.wire), c.expected) << c.oid;

    // A jsonb body must be exactly one JSON document.
    for (const char* body : {"   ", "{\"a\":1} x", "[1,", "{'a':1}"}) {
        auto v = decode_value(oid::kJsonb, Wire().u8(1).raw(body), {});
        ASSERT_FALSE(v) << body;
        EXPECT_EQ(v.error().kind(), Error::Kind::Json) << body;
        EXPECT_NE(v.error().display().find("line 1, column"), std::string::npos) << v.error().display();
    }
}

TEST(BinaryDecode, UnknownTypesNameTheirOid) {
    // A built-in type not decoded (xml), and a type the registry lacks: only
    // the latter may be new, and only it is healed by reading the types again.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {142u, "a built-in type this client does not decode; cast it to text in the query"},
        {16500u, "if this type was created after the connection opened, the type registry needs refreshing"},
    };
    for (const auto& [oid, reason] : cases) {
        auto v = decode_value(oid, Wire().raw("{}"), {});
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error().kind(), Error::Kind::UnknownTypeOid);
        EXPECT_EQ(v.error().unknown_oid(), oid);
        EXPECT_EQ(v.error().display(),
                  "no decoder for PostgreSQL type OID " + std::to_string(oid) + " \xE2\x80\x94 " + reason);
        EXPECT_EQ(v.error().heals(), oid == 16500u);
    }
    const auto fresh = Error::unknown_type_oid(16500).after_fresh_registry();
    EXPECT_FALSE(fresh.heals());
    EXPECT_EQ(fresh.display().find("created after the connection opened"), std::string::npos) << fresh.display();
    // The first error inside a value ends the whole value.
    auto nested = decode_value(oid::kRecord, Wire().i32(2).u32(oid::kInt4).piece(int4_wire(1)).u32(142).piece(Wire()),
                               {});
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error().unknown_oid(), 142u);
}

TEST(BinaryDecode, TheRegistryDecidesTheDatabasesOwnTypes) {
    const ExtensionOids reg = ExtensionOids::from_discovery_rows({
        {16400, "e", 0, "mood"},
        {16401, "d", oid::kInt4, "posint"},
        {16402, "d", 16403, "short_name"},
        {16403, "d", oid::kText, "name_text"},
        {16404, "c", 0, "pair"},
        {16405, "A", 16404, "_pair"},
        {16406, "d", 16400, "strong_mood"},
        {16407, "A", 16401, "_posint"},
        {16408, "b", 0, "vector"},
        {114, "d", oid::kText, "json_as_text"},
    });
    const Wire pair = Wire().i32(1).u32(oid::kText).piece(Wire().raw("x"));
    const Wire posint = int4_wire(7);
    const Case cases[] = {
        {16400, Wire().raw("happy"), "Str(\"happy\")"},
        {16401, int4_wire(7), "I64(7)"},
        {16402, Wire().raw("abc"), "Str(\"abc\")"},
        {16404, pair, "Composite([Str(\"x\")])"},
        {16405, array_wire(16404, {&pair, nullptr}), "Array([Composite([Str(\"x\")]), Null])"},
        {16406, Wire().raw("sad"), "Str(\"sad\")"},
        {16407, array_wire(16401, {&posint}), "Array([I64(7)])"},
        {16408, Wire().u16(2).u16(0).raw(float4_wire(1.0f)).raw(float4_wire(-2.5f)), "Array([F64(1.0), F64(-2.5)])"},
        {16408, Wire().u16(0).u16(0), "Array([])"},
        // A type the registry lists is decoded even where it would be unknown.
        {114, Wire().raw("{}"), "Str(\"{}\")"},
        // Wrong lengths still fail through the domain.
        {16401, Wire().i16(7), "error: could not convert slice to array"},
        {16400, Wire().raw("\xff"), "error: invalid utf-8 sequence of 1 bytes from index 0"},
        {16408, Wire().u16(2).u16(0).raw(float4_wire(1.0f)),
         "error: malformed vector: 2 dimensions need 12 bytes, got 8"},
        {16408, Wire().u16(0), "error: malformed vector: expected at least 4 bytes of header, got 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.oid, c.wire, reg), c.expected) << c.oid;

    // The vector type is tested before the built-in OIDs.
    ExtensionOids odd;
    odd.vector_oid = oid::kInt8;
    EXPECT_EQ(decoded(oid::kInt8, Wire().u16(1).u16(0).raw(float4_wire(3.0f)), odd), "Array([F64(3.0)])");
}

TEST(BinaryDecode, MultiDimensionalArraysNestRowMajor) {
    std::vector<Wire> ints;
    for (int i = 1; i <= 6; ++i) ints.push_back(int4_wire(i));
    Wire two_by_three;
    two_by_three.i32(2).i32(0).u32(oid::kInt4).i32(2).i32(1).i32(3).i32(1);
    for (const auto& w : ints) two_by_three.piece(w);
    EXPECT_EQ(decoded(oid::kInt4Array, two_by_three),
              "Array([Array([I64(1), I64(2), I64(3)]), Array([I64(4), I64(5), I64(6)])])");

    Wire cube;
    cube.i32(3).i32(1).u32(oid::kInt4).i32(1).i32(0).i32(2).i32(5).i32(2).i32(1);
    cube.piece(ints[0]).null_piece().piece(ints[2]).piece(ints[3]);
    EXPECT_EQ(decoded(oid::kInt4Array, cube), "Array([Array([Array([I64(1), Null]), Array([I64(3), I64(4)])])])");

    // A dimension of length zero holds no elements at all.
    EXPECT_EQ(decoded(oid::kInt4Array, Wire().i32(2).i32(0).u32(oid::kInt4).i32(3).i32(1).i32(0).i32(1)),
              "Array([])");
}

TEST(BinaryDecode, MalformedContainersAreErrorsNotReadsPastTheEnd) {
    const Wire one = int4_wire(1);
    const Case cases[] = {
        {oid::kInt4Array, Wire().i32(0).i32(0), "error: malformed array: expected at least 12 bytes of header, got 8"},
        {oid::kInt4Array, Wire().i32(-1).i32(0).u32(oid::kInt4), "error: malformed array: -1 dimensions"},
        {oid::kInt4Array, Wire().i32(7).i32(0).u32(oid::kInt4), "error: malformed array: 7 dimensions"},
        {oid::kInt4Array, Wire().i32(2).i32(0).u32(oid::kInt4).i32(1).i32(1),
         "error: malformed array: 2 dimensions need 28 bytes of header, got 20"},
        {oid::kInt4Array, Wire().i32(1).i32(0).u32(oid::kInt4).i32(-3).i32(1),
         "error: malformed array: negative dimension length -3"},
        {oid::kInt4Array, Wire().i32(1).i32(0).u32(oid::kInt4).i32(2).i32(1).piece(one),
         "error: malformed array: element length runs past the end of the value"},
        {oid::kInt4Array, Wire().i32(2).i32(0).u32(oid::kInt4).i32(65536).i32(1).i32(65536).i32(1),
         "error: malformed array: more elements than 28 bytes can hold"},
        {oid::kInt4Array, Wire().i32(1).i32(0).u32(oid::kInt4).i32(1).i32(1).i32(-2),
         "error: malformed array: negative element length -2"},
        {oid::kInt4Array, Wire().i32(1).i32(0).u32(oid::kInt4).i32(1).i32(1).i32(5).i32(1),
         "error: malformed array: element of 5 bytes runs past the end of the value"},
        {oid::kInt4Array, Wire().i32(1).i32(0).u32(oid::kInt4).i32(1).i32(1).piece(one).piece(one),
         "error: malformed array: 8 bytes after the last element"},
        {oid::kInt4Range, Wire(), "error: malformed range: no flags byte"},
        {oid::kInt4Range, Wire().u8(0x02).i32(4), "error: malformed range: bound of 4 bytes runs past the end of the value"},
        {oid::kInt4Range, Wire().u8(0x02).i32(-1), "error: malformed range: negative bound length -1"},
        {oid::kInt4Range, Wire().u8(0x00).piece(one), "error: malformed range: bound length runs past the end of the value"},
        {oid::kInt4Multirange, Wire().i32(-1), "error: malformed multirange: negative range count -1"},
        {oid::kInt4Multirange, Wire().i32(1000), "error: malformed multirange: 1000 ranges cannot fit in 4 bytes"},
        {oid::kInt4Multirange, Wire().i32(1).i32(9), "error: malformed multirange: range of 9 bytes runs past the end of the value"},
        {oid::kInt4Multirange, Wire().i32(0).u8(0), "error: malformed multirange: 1 bytes after the last range"},
        {oid::kRecord, Wire().u8(0), "error: malformed record: expected at least 4 bytes, got 1"},
        {oid::kRecord, Wire().i32(0).i32(0), "error: malformed record: 4 bytes after the last field"},
        {oid::kRecord, Wire().i32(-2), "error: malformed record: negative field count -2"},
        {oid::kRecord, Wire().i32(2).u32(oid::kInt4).piece(one), "error: malformed record: 2 fields cannot fit in 16 bytes"},
        {oid::kRecord, Wire().i32(1).u32(oid::kInt4).i32(8).i32(0), "error: malformed record: field of 8 bytes runs past the end of the value"},
        {oid::kRecord, Wire().i32(1).u32(oid::kInt4).i32(-7), "error: malformed record: negative field length -7"},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.oid, c.wire), c.expected) << zorva::testing::hex(c.wire.bytes());
}

TEST(BinaryDecode, NestingIsBounded) {
    const Wire innermost = Wire().i32(1).u32(oid::kInt4).piece(int4_wire(1));
    Wire w = innermost;
    for (int i = 0; i < 200; ++i) w = Wire().i32(1).u32(oid::kRecord).piece(w);
    EXPECT_EQ(decoded(oid::kRecord, w), "error: value nested more than 128 levels deep");

    Wire ok = innermost;
    for (int i = 0; i < 100; ++i) ok = Wire().i32(1).u32(oid::kRecord).piece(ok);
    EXPECT_TRUE(decoded(oid::kRecord, ok).starts_with("Composite([Composite(["));

    // A domain cycle in a hand-made registry ends instead of spinning.
    const auto cycle = ExtensionOids::from_discovery_rows({{1, "d", 2, "a"}, {2, "d", 1, "b"}});
    EXPECT_EQ(decoded(1, int4_wire(1), cycle), "error: value nested more than 128 levels deep");

    const std::string deep_json = std::string(2000, '[') + std::string(2000, ']');
    auto v = decode_value(oid::kJsonb, Wire().u8(1).raw(deep_json), {});
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().kind(), Error::Kind::Json);
    EXPECT_EQ(v.error().display(), "JSON nested more than 1000 levels deep");
}

}  // namespace
