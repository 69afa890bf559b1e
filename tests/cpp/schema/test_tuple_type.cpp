/*
 * Checks how tuple shapes in a schema become Postgres composite types. The builder helpers make
 * descriptors, which pass through SchemaDescriptor::make into collect; that returns the types with
 * dependencies first, or an error when a named tuple contains itself. Other tests cover the
 * signature text, the hashed name drawn from it, and the quoted type names for attributes and
 * columns. One shape, int8 with text, recurs in many tests, so its hash appears as a fixed
 * literal.
 */
#include <gtest/gtest.h>

#include "common/sha256.hpp"
#include "core/schema/tuple_type.hpp"

namespace {

using namespace zorva::schema;
namespace tt = zorva::schema::tuple_type;

// A missing name makes the member positional: its signature part is the bare type, and its
// attribute is named after its zero-based index.
TupleMemberDescriptor scalar(std::optional<std::string> name, std::string pg_type) {
    return {std::move(name), {TupleMemberKind::Scalar{std::move(pg_type)}}};
}
TupleMemberDescriptor named_tuple(std::optional<std::string> name, std::string module, std::string tuple) {
    return {std::move(name), {TupleMemberKind::NamedTuple{std::move(module), std::move(tuple)}}};
}
TupleMemberDescriptor enum_member(std::optional<std::string> name, std::string module, std::string e) {
    return {std::move(name), {TupleMemberKind::Enum{std::move(module), std::move(e)}}};
}
TupleMemberDescriptor nested(std::optional<std::string> name, std::vector<TupleMemberDescriptor> members) {
    return {std::move(name), {TupleMemberKind::Tuple{std::move(members)}}};
}

// The default pg_type of record only marks the column as a tuple; column_ddl_type builds the real
// type from the members and keeps just a trailing [] of this text, as the jsonb[] row in
// ColumnTypes shows.
PropertyDescriptor tuple_property(std::string name, std::vector<TupleMemberDescriptor> members,
                                  std::string pg_type = "record") {
    return {.name = std::move(name), .pg_type = std::move(pg_type), .tuple_members = std::move(members)};
}

TypeDescriptor object_type(std::string module, std::string name, std::vector<PropertyDescriptor> properties) {
    return {.name = name, .module = std::move(module), .table = name, .properties = std::move(properties)};
}

SchemaDescriptor schema_of(SchemaLists lists) { return SchemaDescriptor::make(std::move(lists)).value(); }

std::vector<std::string> names_of(const std::vector<TupleType>& types) {
    std::vector<std::string> out;
    for (const auto& t : types) out.push_back(t.module + "." + t.name);
    return out;
}

const std::vector<TupleMemberDescriptor> kInt8Text = {scalar(std::nullopt, "int8"), scalar(std::nullopt, "text")};

TEST(TupleType, AnonymousTupleHasHashedNameAndPositionalAttributes) {
    EXPECT_EQ(tt::signature(kInt8Text), "tuple<int8, text>");
    // The literal pins the name itself, while the next line pins the recipe: t_ and the first 16
    // hex digits of the signature's SHA-256. A change to the signature text would give existing
    // shapes new type names.
    EXPECT_EQ(tt::structural_name(kInt8Text), "t_5225309bd9b27fab");
    EXPECT_EQ(tt::structural_name(kInt8Text), "t_" + zorva::sha256_hex("tuple<int8, text>").substr(0, 16));

    auto types = tt::collect(schema_of({.types = {object_type("default", "T", {tuple_property("p", kInt8Text)})}}));
    ASSERT_TRUE(types);
    ASSERT_EQ(types->size(), 1u);
    const TupleType& t = types->at(0);
    EXPECT_EQ(t.module, "default");
    EXPECT_EQ(t.name, "t_5225309bd9b27fab");
    EXPECT_EQ(t.signature, "tuple<int8, text>");
    EXPECT_EQ(t.attributes, (std::vector<TupleAttribute>{{"0", "int8"}, {"1", "text"}}));
    EXPECT_FALSE(t.named_tuple);
}

TEST(TupleType, Signatures) {
    struct Case {
        std::vector<TupleMemberDescriptor> members;
        const char* signature;
    };
    // The signature keeps declared names, not SQL ones: default::Color stays default::Color, and a
    // __nt__: reference loses its prefix but keeps its [] and gains no module when it has none.
    // Nested tuples are written in place, down to tuple<>, and a quote in a member name is not
    // escaped.
    const Case cases[] = {
        {{}, "tuple<>"},
        {{scalar("a", "int4"), scalar("b", "text")}, "tuple<a: int4, b: text>"},
        {{scalar("a", "int4"), scalar(std::nullopt, "text")}, "tuple<a: int4, text>"},
        {{enum_member("e", "default", "Color"), named_tuple(std::nullopt, "geo", "Point")},
         "tuple<e: default::Color, geo::Point>"},
        {{scalar("r", "__nt__:geo::Point[]"), scalar(std::nullopt, "__nt__:Point")}, "tuple<r: geo::Point[], Point>"},
        {{nested("n", {scalar(std::nullopt, "int8"), nested(std::nullopt, {})}), scalar("z", "bool")},
         "tuple<n: tuple<int8, tuple<>>, z: bool>"},
        {{scalar("a b\"", "text")}, "tuple<a b\": text>"},
    };
    for (const auto& c : cases) EXPECT_EQ(tt::signature(c.members), c.signature);
    // Names and exact type texts change the name; the owning module does not enter it.
    EXPECT_NE(tt::structural_name({scalar("a", "int8")}), tt::structural_name({scalar("a", "bigint")}));
    EXPECT_NE(tt::structural_name({scalar("a", "int8")}), tt::structural_name({scalar(std::nullopt, "int8")}));
    EXPECT_EQ(tt::structural_name({}), "t_40ca544ed9f755f7");
}

TEST(TupleType, MemberTypes) {
    const auto point = named_tuple(std::nullopt, "geo", "Point").kind;
    const auto color = enum_member(std::nullopt, "default", "Color").kind;
    const auto inner = nested(std::nullopt, kInt8Text).kind;
    EXPECT_EQ(tt::member_ddl_type(scalar("x", "int8").kind, "shop"), "int8");
    EXPECT_EQ(tt::member_ddl_type(scalar("x", "__nt__:geo::Point[]").kind, "shop"), R"("geo"."Point_t"[])");
    EXPECT_EQ(tt::member_ddl_type(scalar("x", "__nt__:Point").kind, "shop"), R"("public"."Point_t")");
    // An enum keeps its own name, while a named tuple's type gets the _t suffix; for both, module
    // default maps to schema public.
    EXPECT_EQ(tt::member_ddl_type(color, "shop"), R"("public"."Color")");
    EXPECT_EQ(tt::member_ddl_type(point, "shop"), R"("geo"."Point_t")");
    // A nested anonymous tuple has no module of its own, so its type lives in the schema of the
    // module passed in, here shop.
    EXPECT_EQ(tt::member_ddl_type(inner, "shop"), R"("shop"."t_5225309bd9b27fab")");
    EXPECT_EQ(tt::member_type_ref(point, "shop"), R"("geo"."Point_t")");
    EXPECT_EQ(tt::member_type_ref(inner, "default"), R"("public"."t_5225309bd9b27fab")");
    // member_type_ref has a value for named and nested tuples alone. A scalar gives none even when
    // its text is a named-tuple reference, although member_ddl_type does resolve that text.
    EXPECT_FALSE(tt::member_type_ref(color, "shop"));
    EXPECT_FALSE(tt::member_type_ref(scalar("x", "__nt__:geo::Point").kind, "shop"));
    EXPECT_EQ(tt::type_ref("a\"b", "c\"d"), R"("a""b"."c""d")");
    EXPECT_EQ(tt::type_ref("default", "Point_t"), R"("public"."Point_t")");
}

TEST(TupleType, NamedTupleReferenceForm) {
    using Ref = tt::NamedTupleRef;
    // Parsing drops the prefix, takes a trailing [] as the array flag, and splits the rest at the
    // first ::. So a::b::c gives module a and name b::c, and a text without :: falls in module
    // default.
    EXPECT_EQ(tt::parse_named_tuple_ref("__nt__:geo::Point[]"), (Ref{"geo", "Point", true}));
    EXPECT_EQ(tt::parse_named_tuple_ref("__nt__:Point"), (Ref{"default", "Point", false}));
    EXPECT_EQ(tt::parse_named_tuple_ref("__nt__:"), (Ref{"default", "", false}));
    EXPECT_EQ(tt::parse_named_tuple_ref("__nt__:[]"), (Ref{"default", "", true}));
    EXPECT_EQ(tt::parse_named_tuple_ref("__nt__:a::b::c"), (Ref{"a", "b::c", false}));
    EXPECT_FALSE(tt::parse_named_tuple_ref("__nt_:Point"));
    EXPECT_FALSE(tt::parse_named_tuple_ref("int8"));
}

TEST(TupleType, ColumnTypes) {
    struct Case {
        PropertyDescriptor property;
        const char* column_type;
    };
    // The rows fix an order of precedence. A named-tuple reference in pg_type wins over
    // tuple_members and column_type; tuple_members come next and win over column_type; then
    // column_type replaces pg_type; an untouched pg_type is the last resort, even when empty.
    const Case cases[] = {
        {{.pg_type = "int8"}, "int8"},
        {{.pg_type = "int8", .column_type = "bigint"}, "bigint"},
        {{.pg_type = ""}, ""},
        {{.pg_type = "__nt__:geo::Point", .column_type = "jsonb"}, R"("geo"."Point_t")"},
        {{.pg_type = "__nt__:geo::Point[]"}, R"("geo"."Point_t"[])"},
        {{.pg_type = "__nt__:Point"}, R"("public"."Point_t")"},
        {{.pg_type = "__nt__:Point", .tuple_members = kInt8Text}, R"("public"."Point_t")"},
        {{.pg_type = "jsonb[]", .tuple_members = kInt8Text}, R"("shop"."t_5225309bd9b27fab"[])"},
        {{.pg_type = "record", .tuple_members = kInt8Text, .column_type = "text"}, R"("shop"."t_5225309bd9b27fab")"},
    };
    for (const auto& c : cases) EXPECT_EQ(column_ddl_type(c.property, "shop"), c.column_type) << c.property.pg_type;
    EXPECT_FALSE(tt::property_column_type({.pg_type = "int8", .column_type = "bigint"}, "shop"));
}

TEST(TupleType, CollectsInDependencyOrder) {
    // A needs B, so B comes first although A is declared first.
    SchemaLists lists{
        .named_tuples =
            {
                {"A", "default", {scalar("x", "int8"), named_tuple("b", "default", "B")}},
                {"B", "default", {scalar("y", "text")}},
            },
    };
    auto types = tt::collect(schema_of(std::move(lists)));
    ASSERT_TRUE(types);
    EXPECT_EQ(names_of(*types), (std::vector<std::string>{"default.B_t", "default.A_t"}));
    EXPECT_EQ(types->at(1).attributes,
              (std::vector<TupleAttribute>{{"x", "int8"}, {"b", R"("public"."B_t")"}}));
    EXPECT_EQ(types->at(1).signature, "tuple<x: int8, b: default::B>");
    EXPECT_EQ(types->at(1).named_tuple, "default::A");

    // Anonymous tuples: inner shapes before outer ones, named tuples reached through a
    // reference before their users, shapes shared within a module and repeated across modules.
    const auto inner = nested("i", kInt8Text);
    // U repeats a shape that p already brought into shop, so it adds no entry, while V needs its
    // own copy because anonymous types are kept per module.
    SchemaLists props{
        .types =
            {
                object_type("shop", "T",
                            {
                                tuple_property("p", {inner, scalar("g", "__nt__:geo::Point[]")}),
                                {.name = "plain", .pg_type = "text"},
                                {.name = "ref", .pg_type = "__nt__:geo::Point", .tuple_members = kInt8Text},
                            }),
                object_type("shop", "U", {tuple_property("q", kInt8Text)}),
                object_type("other", "V", {tuple_property("r", kInt8Text)}),
            },
        .named_tuples = {{"Point", "geo", {scalar("x", "float8")}}},
    };
    types = tt::collect(schema_of(std::move(props)));
    ASSERT_TRUE(types);
    const std::string outer = tt::structural_name({inner, scalar("g", "__nt__:geo::Point[]")});
    // geo.Point_t leads because the outer tuple has an array of it, and the inner shape precedes
    // the outer one that embeds it.
    EXPECT_EQ(names_of(*types), (std::vector<std::string>{"geo.Point_t", "shop.t_5225309bd9b27fab", "shop." + outer,
                                                          "other.t_5225309bd9b27fab"}));
    EXPECT_EQ(types->at(2).attributes,
              (std::vector<TupleAttribute>{{"i", R"("shop"."t_5225309bd9b27fab")"}, {"g", R"("geo"."Point_t"[])"}}));
}

TEST(TupleType, UndeclaredAndRepeatedNamedTuples) {
    // Both members of the first A point at named tuples that are not declared. That is no error,
    // and they add no types; the second A is dropped, as the first declaration of a name wins.
    SchemaLists lists{
        .named_tuples =
            {
                {"A", "default", {scalar("p", "__nt__:geo::Missing"), named_tuple("q", "x", "Nope")}},
                {"A", "default", {scalar("other", "text")}},
            },
    };
    auto types = tt::collect(schema_of(std::move(lists)));
    ASSERT_TRUE(types);
    ASSERT_EQ(types->size(), 1u);
    EXPECT_EQ(types->at(0).signature, "tuple<p: geo::Missing, q: x::Nope>");

    // An enum and a named tuple of the same name give the same signature: one shape.
    SchemaLists same{.types = {object_type("m", "T",
                                           {tuple_property("a", {enum_member("v", "m", "X")}),
                                            tuple_property("b", {named_tuple("v", "m", "X")})})}};
    types = tt::collect(schema_of(std::move(same)));
    ASSERT_TRUE(types);
    EXPECT_EQ(types->size(), 1u);
    // Both properties sign as tuple<v: m::X>, so one type serves them. Its attribute comes from
    // property a, where X is an enum, hence no _t.
    EXPECT_EQ(types->at(0).attributes.at(0).pg_type, R"("m"."X")");

    EXPECT_TRUE(tt::collect(SchemaDescriptor{})->empty());
}

TEST(TupleType, SelfContainmentReportsTheChain) {
    SchemaLists direct{.named_tuples = {{"A", "default", {named_tuple("a", "default", "A")}}}};
    auto types = tt::collect(schema_of(std::move(direct)));
    ASSERT_FALSE(types);
    EXPECT_EQ(types.error().kind(), zorva::error::VexlError::Kind::Type);
    EXPECT_FALSE(types.error().position());
    EXPECT_EQ(types.error().message(), "named tuple 'default::A' contains itself, through default::A \u2192 default::A");

    // Top leads into the cycle without being part of it, so the message leaves it out. The way
    // from A to B runs through an unnamed tuple and an array reference; both count as containment,
    // but the unnamed level is not listed.
    SchemaLists cycle{
        .named_tuples =
            {
                {"Top", "default", {named_tuple("a", "default", "A")}},
                {"A", "default", {nested(std::nullopt, {scalar("b", "__nt__:B[]")})}},
                {"B", "default", {named_tuple("a", "default", "A")}},
            },
    };
    types = tt::collect(schema_of(std::move(cycle)));
    ASSERT_FALSE(types);
    EXPECT_EQ(types.error().message(),
              "named tuple 'default::A' contains itself, through default::A \u2192 default::B \u2192 default::A");
}

// One stack frame per link would risk overflowing the stack at this length, both when the chain is
// collected and when the cycle at its end is reported.
TEST(TupleType, LongChainsOfNamedTuplesDoNotRecurse) {
    constexpr int kLength = 20'000;
    SchemaLists lists;
    for (int i = 0; i < kLength; ++i) {
        std::vector<TupleMemberDescriptor> members{scalar("v", "int8")};
        if (i + 1 < kLength) members.push_back(named_tuple("next", "m", "N" + std::to_string(i + 1)));
        lists.named_tuples.push_back({"N" + std::to_string(i), "m", std::move(members)});
    }
    // Passes a copy, because the same lists are extended into a cycle below.
    auto types = tt::collect(schema_of(SchemaLists(lists)));
    ASSERT_TRUE(types);
    ASSERT_EQ(types->size(), static_cast<std::size_t>(kLength));
    EXPECT_EQ(types->front().name, "N" + std::to_string(kLength - 1) + "_t");
    EXPECT_EQ(types->back().name, "N0_t");

    lists.named_tuples.back().members.push_back(named_tuple("loop", "m", "N0"));
    types = tt::collect(schema_of(std::move(lists)));
    ASSERT_FALSE(types);
    EXPECT_TRUE(types.error().message().starts_with("named tuple 'm::N0' contains itself, through m::N0 \u2192 m::N1 \u2192"));
}

}  // namespace
