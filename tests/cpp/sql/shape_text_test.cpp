// The one-line text form of result shapes, which the shape id hashes.
#include <gtest/gtest.h>

#include <string>

#include "common/result_shape.hpp"

namespace zorva::sql {
namespace {

using N = ShapeNode;

// Builds shape trees by hand and compares the exact text that shape_text returns for each, so a
// changed label, field order or separator fails a test. The trees between them cover the
// descriptor root, the node kinds, the member kinds nested in named tuples, and names that need
// escaping. This helper gives the root with two scalar pointers that both the first test and the
// copy test print, and it returns a new tree on each call, so a test may change its own tree
// freely.
N user_email_root() {
    return N::Object{"", std::string("default::User"), 0, Cardinality::Many,
                     {N::Scalar{"__type__", 0}, N::Scalar{"email", 1}}, false};
}

TEST(ShapeText, DescriptorAndNamedTupleAsDocumented) {
    EXPECT_EQ(shape_text(ShapeDescriptor{user_email_root()}),
              "ShapeDescriptor { root: Object { name: \"\", type_name: Some(\"default::User\"), position: 0, "
              "cardinality: Many, pointers: [Scalar { name: \"__type__\", position: 0 }, Scalar { name: \"email\", "
              "position: 1 }], has_implicit_id: false } }");

    // Covers both states of an optional: the missing type name and the second member's missing key
    // print as None, while the member list prints as Some([...]). A kind without fields prints as
    // its bare name, and Enum adds its enum_type in braces.
    const N tuple = N::NamedTuple{"", 0, std::nullopt,
                                  std::vector<JsonMember>{JsonMember{"a", JsonMemberKind::Scalar{}},
                                                          JsonMember{std::nullopt, JsonMemberKind::Enum{"default::Color"}}},
                                  false};
    EXPECT_EQ(shape_text(tuple),
              "NamedTuple { name: \"\", position: 0, type_name: None, members: Some([JsonMember { key: Some(\"a\"), "
              "kind: Scalar }, JsonMember { key: None, kind: Enum { enum_type: \"default::Color\" } }]), "
              "is_free_object: false }");
}

TEST(ShapeText, EveryKindListsItsMembersInOrder) {
    // An element without fields, JsonScalar, prints with no braces, next to a Scalar whose empty
    // name is still shown as "".
    const N tuple = N::Tuple{"t", 2, {N::Scalar{"", 0}, N::JsonScalar{}}, std::vector<std::string>{"a", "b"},
                             std::string("default::Pair")};
    EXPECT_EQ(shape_text(tuple),
              "Tuple { name: \"t\", position: 2, elements: [Scalar { name: \"\", position: 0 }, JsonScalar], names: "
              "Some([\"a\", \"b\"]), type_name: Some(\"default::Pair\") }");

    // A Tuple kind holds members of its own, so the text of JsonMember has to recurse: the inner
    // list repeats the outer form one level down.
    const N nested = N::NamedTuple{
        "n", 1, std::string("default::T"),
        std::vector<JsonMember>{JsonMember{"d", JsonMemberKind::Decimal{}},
                                JsonMember{"t", JsonMemberKind::Tuple{std::nullopt, {JsonMember{"x", JsonMemberKind::Scalar{}}}}}},
        true};
    EXPECT_EQ(shape_text(nested),
              "NamedTuple { name: \"n\", position: 1, type_name: Some(\"default::T\"), members: Some([JsonMember { "
              "key: Some(\"d\"), kind: Decimal }, JsonMember { key: Some(\"t\"), kind: Tuple { type_name: None, "
              "members: [JsonMember { key: Some(\"x\"), kind: Scalar }] } }]), is_free_object: true }");

    // A boxed child prints as the node itself, with no trace of the box in the text.
    EXPECT_EQ(shape_text(N(N::Array{"tags", 3, Box<N>(N::Enum{"", 0, "default::Color"})})),
              "Array { name: \"tags\", position: 3, element: Enum { name: \"\", position: 0, enum_type: "
              "\"default::Color\" } }");
    EXPECT_EQ(shape_text(N(N::VectorSearch{1, 2, Box<N>(N::RawScalar{})})),
              "VectorSearch { object_position: 1, distance_position: 2, object_node: RawScalar }");
    EXPECT_EQ(shape_text(N(N::FtsSearch{0, 1, Box<N>(N::Scalar{"", 0})})),
              "FtsSearch { object_position: 0, rank_position: 1, object_node: Scalar { name: \"\", position: 0 } }");
    EXPECT_EQ(shape_text(N(N::Group{{N::Scalar{"k", 0}}, 1, 2, Box<N>(N::RawScalar{})})),
              "Group { key_nodes: [Scalar { name: \"k\", position: 0 }], grouping_position: 1, elements_position: 2, "
              "element: RawScalar }");
    // An absent type name prints None and, in the next check, an empty one prints Some(""), so the
    // two stay different texts.
    EXPECT_EQ(shape_text(N(N::Object{"o", std::nullopt, 4, Cardinality::Optional, {}, true})),
              "Object { name: \"o\", type_name: None, position: 4, cardinality: Optional, pointers: [], "
              "has_implicit_id: true }");
    EXPECT_EQ(shape_text(N(N::Object{"o", std::string(), 0, Cardinality::Required, {}, false})),
              "Object { name: \"o\", type_name: Some(\"\"), position: 0, cardinality: Required, pointers: [], "
              "has_implicit_id: false }");
}

TEST(ShapeText, NamesAreEscapedSoNoTwoTreesShareATextByAccident) {
    // The raw name goes into the node; the other field is the expected literal, its surrounding
    // quotes included.
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"a\tb", "\"a\\tb\""},
        {"a\r\n", "\"a\\r\\n\""},
        {"zero\u200bwidth", "\"zero\\u{200b}width\""},   // a format character
        {"e\u0301", "\"e\\u{301}\""},                    // a combining accent
        {"\uFF9E", "\"\\u{ff9e}\""},                     // a letter, but it extends a grapheme
        {"non\u00a0break", "\"non\\u{a0}break\""},       // a space other than the plain one
        {"it's", "\"it's\""},
        {"caf\u00e9 \U0001F600", "\"caf\u00e9 \U0001F600\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shape_text(N(N::Scalar{c.name, 0})), std::string("Scalar { name: ") + c.shown + ", position: 0 }")
            << c.name;
    }
    // The length 3 is needed: built from the bare literal, the string would end at the NUL and the
    // name would be just "a".
    EXPECT_EQ(shape_text(N(N::Scalar{std::string("a\0b", 3), 0})), "Scalar { name: \"a\\0b\", position: 0 }");
    // The names are a" and a\". With both characters escaped they print as "a\"" and "a\\\"", so
    // neither can pass for the other.
    EXPECT_NE(shape_text(N(N::Scalar{"a\"", 0})), shape_text(N(N::Scalar{"a\\\"", 0})));
}

TEST(ShapeText, CopiesAreDeepAndEqualInText) {
    N original = N::Array{"a", 1, Box<N>(user_email_root())};
    N copy = original;
    // Changes the original through its box after the copy was made. If the two shared the boxed
    // node, the copy would lose its pointers as well and the next check would fail.
    original.get_if<N::Array>()->element->get_if<N::Object>()->pointers.clear();
    EXPECT_EQ(shape_text(copy),
              "Array { name: \"a\", position: 1, element: " + shape_text(user_email_root()) + " }");
    EXPECT_NE(shape_text(copy), shape_text(original));
}

}  // namespace
}  // namespace zorva::sql
