// The shape id: SQL text and shape rendering in, 16 hexadecimal digits out.
#include <gtest/gtest.h>

#include <string>

#include "core/query/compile.hpp"
#include "core/query/derive_shape_id.hpp"
#include "core/query/query_cache.hpp"
#include "core/shape_id/shape_id.hpp"
#include "support/compile.hpp"

namespace zorva::query {
namespace {

using N = sql::ShapeNode;

N user_email_root(std::string pointer = "email") {
    return N::Object{"", std::string("default::User"), 0, sql::Cardinality::Many,
                     {N::Scalar{"__type__", 0}, N::Scalar{std::move(pointer), 1}}, false};
}

TEST(ShapeId, FirstEightBytesOfTheDigestOfSqlUnitSeparatorAndRendering) {
    // The expected values are SHA-256 digests computed outside this code base.
    EXPECT_EQ(*derive_shape_id("SELECT 1", sql::ShapeDescriptor{user_email_root()}), "e894c21abcbdbd82");
    EXPECT_EQ(shape_id::query_shape_id("", ""), "ffe679bb831c95b6");
}

TEST(ShapeId, AnyDifferenceInTheShapeChangesTheId) {
    const auto base = *derive_shape_id("SELECT 1", sql::ShapeDescriptor{user_email_root()});
    EXPECT_NE(*derive_shape_id("SELECT 1", sql::ShapeDescriptor{user_email_root("mail")}), base);
    auto other_card = user_email_root();
    other_card.get_if<N::Object>()->cardinality = sql::Cardinality::Optional;
    EXPECT_NE(*derive_shape_id("SELECT 1", sql::ShapeDescriptor{other_card}), base);
    auto other_pos = user_email_root();
    other_pos.get_if<N::Object>()->pointers[1] = N::Scalar{"email", 2};
    EXPECT_NE(*derive_shape_id("SELECT 1", sql::ShapeDescriptor{other_pos}), base);
    EXPECT_NE(*derive_shape_id("SELECT 2", sql::ShapeDescriptor{user_email_root()}), base);
}

TEST(ShapeId, TupleLayoutsOfTheParametersCountWhenThereAreAny) {
    const auto schema = testing::golden_schema("select");
    QueryCache cache;
    // One SQL text and one shape; the tuple's members in the other order bind
    // the same Python value as another JSON object, and read another member.
    auto ab = compile_cached(cache, "select <str>(<tuple<a: str, b: str>>$x).b", schema, false);
    auto ba = compile_cached(cache, "select <str>(<tuple<b: str, a: str>>$x).b", schema, false);
    ASSERT_TRUE(ab && ba);
    ASSERT_EQ((*ab)->sql, (*ba)->sql);
    ASSERT_EQ(sql::shape_text((*ab)->shape), sql::shape_text((*ba)->shape));
    EXPECT_NE(*(*ab)->shape_id, *(*ba)->shape_id);

    // Without a tuple layout the id is the SQL text's and the shape's alone.
    auto plain = compile_cached(cache, "select <str>$x", schema, false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*(*plain)->shape_id, *derive_shape_id((*plain)->sql, sql::ShapeDescriptor{(*plain)->shape}));
}

// The server calls a schema function by its name: a migration that changes the body leaves
// the statement's text as it was, and the result cache served the rows of the old body.
TEST(ShapeId, TheBodiesOfTheSchemaFunctionsCalledCount) {
    const auto schema = testing::golden_schema("fn_subject");
    auto changed = testing::golden_schema("fn_subject");
    for (auto& fn : changed.functions) {
        if (fn.name == "adults") fn.body = "select User filter .age >= 21";
    }
    const struct {
        const char* text;
        bool differs;
    } cases[] = {
        {"select adults() { name }", true},
        {"select User { name } filter .id in adults().id", true},
        {"select User { name }", false},
    };
    for (const auto& c : cases) {
        QueryCache cache;
        auto before = compile_cached(cache, c.text, schema, false);
        QueryCache other;
        auto after = compile_cached(other, c.text, changed, false);
        ASSERT_TRUE(before && after) << c.text;
        ASSERT_EQ((*before)->sql, (*after)->sql) << c.text;
        EXPECT_EQ(*(*before)->shape_id != *(*after)->shape_id, c.differs) << c.text;
    }
}

TEST(ShapeId, TwoCompilesOfOneTextAgree) {
    const auto schema = testing::golden_schema("select");
    const char* text = "select User { name, best_friend: { name } } order by .name";
    QueryCache first_cache;
    QueryCache second_cache;
    auto a = compile_cached(first_cache, text, schema, false);
    auto b = compile_cached(second_cache, text, schema, false);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->get(), b->get());
    EXPECT_EQ((*a)->sql, (*b)->sql);
    EXPECT_EQ(sql::shape_text((*a)->shape), sql::shape_text((*b)->shape));
    EXPECT_EQ(*(*a)->shape_id, *(*b)->shape_id);
    EXPECT_EQ((*a)->shape_id->size(), 16u);

    QueryCache cache;
    auto renamed = compile_cached(cache, "select User { nm := .name, best_friend: { name } } order by .name", schema, false);
    ASSERT_TRUE(renamed);
    EXPECT_NE(*(*renamed)->shape_id, *(*a)->shape_id);
}

}  // namespace
}  // namespace zorva::query
