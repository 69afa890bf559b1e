/*
 * Checks how discovery rows become an ExtensionOids registry and how decode_value uses that
 * registry for types PostgreSQL does not have built in. A row holds an OID, a kind letter, a
 * related OID and a name, and from_discovery_rows sorts it into sets and maps by kind. The first
 * tests use handwritten rows and wire bytes and need no server. The server test creates types,
 * reads the rows back and decodes real values with a registry taken before and one taken after the
 * types existed.
 */
#include <gtest/gtest.h>

#include "pgcon/codec.hpp"
#include "pgcon/pg_binary.hpp"
#include "pgcon/test_wire.hpp"
#include "pgcon/type_registry.hpp"
#include "support/pg.hpp"

namespace {

using namespace zorva::pgcon;

TEST(TypeRegistry, ClassifiesDiscoveryRows) {
    // The third number depends on the kind: the base type of a domain "d", the element type of an
    // array "A". The kind must match as a whole, so "ee" does not count as the enum kind "e", and
    // "x" is skipped. A "b" row matters here for its name, "vector".
    const auto reg = ExtensionOids::from_discovery_rows({
        {100, "e", 0, "mood"},
        {101, "d", 23, "posint"},
        {102, "d", 0, "broken"},  // a domain without a base is ignored
        {103, "c", 0, "pair"},
        {104, "A", 103, "_pair"},
        {105, "b", 0, "vector"},
        {106, "x", 0, "other"},
        {107, "ee", 0, "two_letters"},
        {101, "d", 20, "posint"},  // a later row replaces the base
        {0x100000000LL + 108, "e", 0, "wide"},  // OIDs keep their low 32 bits
    });
    // 108 is what remains of 0x100000000 + 108 in 32 bits.
    EXPECT_EQ(reg.enum_oids, (std::unordered_set<std::uint32_t>{100, 108}));
    EXPECT_EQ(reg.domain_bases, (std::unordered_map<std::uint32_t, std::uint32_t>{{101, 20}}));
    EXPECT_EQ(reg.composite_oids, (std::unordered_set<std::uint32_t>{103}));
    EXPECT_EQ(reg.array_oids, (std::unordered_set<std::uint32_t>{104}));
    EXPECT_EQ(reg.vector_oid, 105u);
    EXPECT_TRUE(reg.is_vector(105));
    EXPECT_FALSE(reg.is_vector(104));
    EXPECT_EQ(reg.domain_base(101), 20u);
    EXPECT_FALSE(reg.domain_base(102));

    // Of several types named "vector" the last row wins, whatever its kind.
    const auto two = ExtensionOids::from_discovery_rows({{1, "b", 0, "vector"}, {2, "d", 25, "vector"}});
    EXPECT_EQ(two.vector_oid, 2u);
    EXPECT_EQ(two.domain_base(2), 25u);
    // The name is compared with case, so "Vector" does not count.
    EXPECT_FALSE(ExtensionOids::from_discovery_rows({{1, "b", 0, "Vector"}}).vector_oid);
}

TEST(TypeRegistry, EqualityIgnoresRowOrder) {
    const std::vector<DiscoveryRow> rows = {
        {1, "e", 0, "a"}, {2, "d", 23, "b"}, {3, "c", 0, "c"}, {4, "A", 3, "_c"}, {5, "b", 0, "vector"}};
    // Reversing is harmless because the OIDs differ and one row is named "vector". With a repeated
    // OID or name the later row would win, and the order would matter.
    std::vector<DiscoveryRow> reversed(rows.rbegin(), rows.rend());
    EXPECT_EQ(ExtensionOids::from_discovery_rows(rows), ExtensionOids::from_discovery_rows(reversed));

    auto other_base = rows;
    // Element 1 is the domain "b". Changing its base from 23 to 20 leaves the set of known OIDs as
    // it was, so equality has to compare the bases too.
    other_base[1].base_oid = 20;
    EXPECT_NE(ExtensionOids::from_discovery_rows(rows), ExtensionOids::from_discovery_rows(other_base));
    auto no_vector = rows;
    // The vector row is the last one, so this removes just that.
    no_vector.pop_back();
    EXPECT_NE(ExtensionOids::from_discovery_rows(rows), ExtensionOids::from_discovery_rows(no_vector));
    EXPECT_EQ(ExtensionOids{}, ExtensionOids::from_discovery_rows({}));
}

TEST(TypeRegistry, DiscoveryStatementIsTheFixedText) {
    // The length, the beginning, one condition and the end pin the text together. An edit to the
    // statement has to update the checks here.
    EXPECT_EQ(kDiscoverTypesSql.size(), 727u);
    EXPECT_TRUE(kDiscoverTypesSql.starts_with("SELECT t.oid::int8, t.typtype::text"));
    EXPECT_NE(kDiscoverTypesSql.find("(e.typtype IN ('e', 'd', 'c') OR e.typname = 'vector' OR "), std::string::npos);
    // This extra row is not a type. Its number is the count of decimals in the server's money
    // format, and it travels in the column that otherwise holds the related OID.
    EXPECT_TRUE(kDiscoverTypesSql.ends_with("UNION ALL SELECT 0, 'M', scale('1'::money::numeric)::int8, 'money'"));
}

TEST(TypeRegistry, ArraysOfVectorsAndTheMoneyScale) {
    const auto reg = ExtensionOids::from_discovery_rows(
        {{16600, "b", 0, "vector"}, {16605, "A", 16600, "_vector"}, {0, "M", 3, "money"}});
    EXPECT_EQ(reg.vector_oid, 16600u);
    EXPECT_TRUE(reg.is_array(16605));
    EXPECT_EQ(reg.money_scale, 3u);
    // Without an "M" row the scale stays at its default of 2.
    EXPECT_EQ(ExtensionOids{}.money_scale, 2u);
    // These rows lack just the money row, so the scale, 3 against 2, is what makes the registries
    // differ.
    EXPECT_NE(reg, ExtensionOids::from_discovery_rows({{16600, "b", 0, "vector"}, {16605, "A", 16600, "_vector"}}));
    // A vector array decodes as a list of vectors.
    const auto one = zorva::testing::Wire().u16(2).u16(0).u32(0x3F800000).u32(0x40000000);
    // The element is a count of 2, a zero word and the float4 bit patterns of 1.0 and 2.0.
    // array_wire takes a pointer to it, so it needs a name and must outlive the call.
    const auto array = zorva::testing::array_wire(16600, {&one});
    auto v = decode_value(16605, array, reg);
    ASSERT_TRUE(v) << v.error().display();
    EXPECT_EQ(zorva::value::debug_string(*v), "Array([Array([F64(1.0), F64(2.0)])])");
}

// A suite of its own, since GoogleTest does not allow TEST and TEST_F to share a suite name.
class TypeRegistryServer : public zorva::testing::PgTest {};

TEST_F(TypeRegistryServer, DiscoversAndDecodesTheDatabasesTypes) {
    zorva::testing::BinaryConn conn(dsn());
    const auto before = ExtensionOids::from_discovery_rows(conn.discovery_rows());
    EXPECT_FALSE(before.vector_oid);  // the scratch server has no pgvector

    // CREATE TABLE also creates a row type called item, which is why the table is expected among
    // the composites below.
    conn.exec(
        "CREATE TYPE mood AS ENUM ('sad', 'happy');"
        "CREATE DOMAIN posint AS integer CHECK (VALUE > 0);"
        "CREATE DOMAIN strong_mood AS mood;"
        "CREATE TYPE pair AS (a integer, b text);"
        "CREATE TABLE item (id bigint, tag mood, size posint);"
        "INSERT INTO item VALUES (1, 'happy', 3)");
    const auto reg = ExtensionOids::from_discovery_rows(conn.discovery_rows());
    EXPECT_NE(reg, before);
    const auto mood = conn.type_oid("mood"), posint = conn.type_oid("posint"), strong = conn.type_oid("strong_mood"),
               pair = conn.type_oid("pair"), item = conn.type_oid("item");
    EXPECT_TRUE(reg.is_enum(mood));
    EXPECT_EQ(reg.domain_base(posint), 23u);
    // The base of strong_mood is mood's OID and not a built-in type, so following a domain can
    // lead to another entry of the registry.
    EXPECT_EQ(reg.domain_base(strong), mood);
    EXPECT_TRUE(reg.is_composite(pair));
    EXPECT_TRUE(reg.is_composite(item));
    for (const char* array : {"mood[]", "posint[]", "pair[]", "item[]"}) {
        EXPECT_TRUE(reg.is_array(conn.type_oid(array))) << array;
    }
    // Discovering again finds the same registry.
    EXPECT_EQ(ExtensionOids::from_discovery_rows(conn.discovery_rows()), reg);

    // A domain-typed column arrives as its base type; inside records and
    // arrays the domain's own OID is on the wire.
    EXPECT_EQ(conn.fetch("SELECT 5::posint").oid, 23u);
    // The item rows contain a posint, so their third field decodes to I64(3) by way of the
    // domain's base type.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT 'happy'::mood", "Str(\"happy\")"},
        {"SELECT 'sad'::strong_mood", "Str(\"sad\")"},
        {"SELECT ROW(1, 'x')::pair", "Composite([I64(1), Str(\"x\")])"},
        {"SELECT i FROM item i", "Composite([I64(1), Str(\"happy\"), I64(3)])"},
        {"SELECT ARRAY['sad', NULL]::mood[]", "Array([Str(\"sad\"), Null])"},
        {"SELECT ARRAY[1, 2]::posint[]", "Array([I64(1), I64(2)])"},
        {"SELECT ARRAY[ROW(1, 'x')::pair, NULL]", "Array([Composite([I64(1), Str(\"x\")]), Null])"},
        {"SELECT ARRAY(SELECT i FROM item i)", "Array([Composite([I64(1), Str(\"happy\"), I64(3)])])"},
    };
    for (const auto& [sql, expected] : cases) {
        const auto col = conn.fetch(sql);
        ASSERT_TRUE(col.bytes) << sql;
        auto v = decode_value(col.oid, *col.bytes, reg);
        ASSERT_TRUE(v) << sql << ": " << v.error().display();
        EXPECT_EQ(zorva::value::debug_string(*v), expected) << sql;
        // Without the registry the same value is an unknown type.
        auto unknown = decode_value(col.oid, *col.bytes, before);
        ASSERT_FALSE(unknown) << sql;
        EXPECT_EQ(unknown.error().kind(), Error::Kind::UnknownTypeOid) << sql;
    }
}

}  // namespace

namespace {

TEST(TypeRegistry, RangesAndMultirangesUsersCreate) {
    // For "r" and "m" rows the third number is the subtype, here 701 for float8. The name plays no
    // part and may be empty.
    const auto reg = ExtensionOids::from_discovery_rows(
        {{16700, "r", 701, ""}, {16701, "m", 701, ""}, {16702, "A", 16700, "_floatrange"}, {16703, "r", 0, ""}});
    EXPECT_EQ(reg.range_subtype(16700), 701u);
    EXPECT_EQ(reg.multirange_subtype(16701), 701u);
    EXPECT_FALSE(reg.range_subtype(16703));  // a range without a subtype is ignored
    // Row 16703 is ignored in either case, so the absent range 16700 is what makes the two
    // unequal.
    EXPECT_NE(reg, ExtensionOids::from_discovery_rows({{16701, "m", 701, ""}, {16702, "A", 16700, "_floatrange"}}));
    // [1.5, 2.5) of float8, alone and in a multirange.
    const auto range = zorva::testing::Wire().u8(0x02).i32(8).i64(0x3FF8000000000000).i32(8).i64(0x4004000000000000);
    // Flag 0x02 marks the lower bound as included and leaves the upper one excluded. Each bound is
    // a length of 8 and the float8 bits, 0x3FF8000000000000 for 1.5 and 0x4004000000000000 for
    // 2.5.
    auto v = decode_value(16700, range, reg);
    ASSERT_TRUE(v) << v.error().display();
    EXPECT_EQ(zorva::value::debug_string(*v),
              "Range { lower: Some(F64(1.5)), upper: Some(F64(2.5)), inc_lower: true, inc_upper: false, empty: false }");
    // A multirange is a count followed by length-prefixed ranges. This range takes 1 + 4 + 8 + 4 +
    // 8 = 25 bytes, which piece() writes as its length.
    const auto multi = zorva::testing::Wire().i32(1).piece(range);
    v = decode_value(16701, multi, reg);
    ASSERT_TRUE(v) << v.error().display();
    EXPECT_EQ(zorva::value::debug_string(*v),
              "Array([Range { lower: Some(F64(1.5)), upper: Some(F64(2.5)), inc_lower: true, inc_upper: false, "
              "empty: false }])");
}

}  // namespace
