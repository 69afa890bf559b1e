// Shape pointers: computed values, scalar sets, assertions, single links and
// multi-links in every join form, and junction references.
#include <gtest/gtest.h>

#include <string>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/sql/multi_link.hpp"
#include "core/sql/shape_pointer.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;

// Writes the pointer for a parent row with alias "t0" and gives back the SQL text first, the shape
// node second. The position defaults to 1 because slot 0 of an object record belongs to the type
// name.
ColumnAndNode written(const ir::IrShapePointer& p, std::size_t position = 1) { return emit_shape_pointer(p, "t0", position); }

// Gives the message of the internal error a malformed pointer ends with. Other exception types
// pass through and fail the test.
std::string invariant_of(const ir::IrShapePointer& p) {
    try {
        written(p);
    } catch (const error::InternalError& e) {
        return e.what();
    }
    return "(no error)";
}

// Linked rows get the alias "t1", so a correlation can name both them and the parent's "t0".
ir::IrSelect friends_select(std::vector<ir::IrShapePointer> shape) {
    return select(source("default::User", "User", "t1"), std::move(shape));
}

TEST(ShapePointer, ComputedValuesTakeTheirSlotWithoutAlias) {
    auto [text, node] = written(computed("n", bin(col("t0", "age", "int8"), ir::BinOpKind::Add, int64(1))));
    // There is no AS "n" in the text: fields of a record are found by position, and the name lives
    // in the node alone.
    EXPECT_EQ(text, "(\"t0\".\"age\" + 1)");
    EXPECT_EQ(shape_text(node), "Scalar { name: \"n\", position: 1 }");

    // A JSON access would be read as it is at the root; inside an object it has a
    // slot, and the decoder reads it from there.
    ir::IrExpr field = ir::IrExpr::JsonbField{col("t0", "data", "jsonb"), "k"};
    auto [json_text, json_node] = written(computed("k", field), 3);
    EXPECT_EQ(json_text, "(\"t0\".\"data\"->'k')");
    EXPECT_EQ(shape_text(json_node), "Scalar { name: \"k\", position: 3 }");
    // An array literal stays one Scalar node, unlike a scalar set, which gets an Array node.
    EXPECT_EQ(shape_text(written(computed("xs", array({int64(1)})), 2).second), "Scalar { name: \"xs\", position: 2 }");
}

TEST(ShapePointer, ScalarSetIsAnArrayOfOneFieldRecordsNeverNull) {
    ir::IrScalarSetPointer set{"flags", source("default::User", "User", "t1"), {}, {}, col("t1", "active", "bool")};
    auto [text, node] = written(set, 2);
    // array_agg over no rows is NULL, so COALESCE puts an empty array of the same record[] type in
    // its place.
    EXPECT_EQ(text,
              "(SELECT COALESCE(array_agg(ROW(\"t1\".\"active\")::record), ARRAY[]::record[]) FROM \"public\".\"User\" "
              "AS \"t1\")");
    EXPECT_EQ(shape_text(node), "Array { name: \"flags\", position: 2, element: Scalar { name: \"\", position: 0 } }");

    set.poly_implementors = {implementor("default::User", "User", "default")};
    set.poly_columns = {"active"};
    // With implementors given, the table gives way to a sub-select that adds the type name to the
    // listed columns. The alias "t1" stays, so the value expression needs no change.
    EXPECT_EQ(written(set).first,
              "(SELECT COALESCE(array_agg(ROW(\"t1\".\"active\")::record), ARRAY[]::record[]) FROM (\n    SELECT "
              "'default::User'::text AS \"__type__\", \"active\" FROM \"public\".\"User\"\n) AS \"t1\")");
}

TEST(SingleLink, ForeignKeyCorrelation) {
    auto sub = friends_select({scalar("name", "name", "text")});
    sub.filter = col("t1", "active", "bool");
    sub.order_by = {sort(col("t1", "name", "text"))};
    sub.limit = int64(9);  // a single link reads one row: no limit is written
    auto [text, node] = written(single_link("best_friend", "best_friend_id", sub));
    // The parent's key column picks the row by id, and the link's own filter is added with AND. A
    // null key or a rejected row leaves no row, so the value is NULL, which the Optional node
    // allows for. PostgreSQL raises an error when such a sub-select returns two rows, so the ids
    // must be unique.
    EXPECT_EQ(text,
              "(SELECT (\n        'default::User'::text,\n        \"t1\".\"name\"::text\n    )\n    FROM "
              "\"public\".\"User\" AS \"t1\"\n    WHERE \"t0\".\"best_friend_id\" = \"t1\".\"id\" AND "
              "\"t1\".\"active\"\n    ORDER BY \"t1\".\"name\" ASC NULLS LAST)");
    EXPECT_EQ(shape_text(node),
              "Object { name: \"best_friend\", type_name: Some(\"default::User\"), position: 1, cardinality: "
              "Optional, pointers: [Scalar { name: \"__type__\", position: 0 }, Scalar { name: \"name\", position: 1 "
              "}], has_implicit_id: false }");

    // An empty shape is still a record.
    EXPECT_EQ(written(single_link("best_friend", "best_friend_id", friends_select({}))).first,
              "(SELECT ROW(\n        'default::User'::text\n    )\n    FROM \"public\".\"User\" AS \"t1\"\n    WHERE "
              "\"t0\".\"best_friend_id\" = \"t1\".\"id\")");
}

TEST(SingleLink, JunctionCorrelationsAndLinkPropertySlots) {
    ir::IrSingleLinkPointer p;
    p.alias = "mentor";
    p.subquery = friends_select({scalar("a", "a", "text"), scalar("b", "b", "text"), scalar("c", "c", "text")});
    p.correlation = ir::IrSingleLinkCorrelation::Junction{junction("User.mentor", "default"), "id"};
    p.link_properties = {{"since"}, {"note"}};
    auto [text, node] = written(p);
    // The junction row "jt" reaches the linked row through its target column and the parent
    // through source. Link properties are read from "jt" and follow the linked row's own fields:
    // type name 0, a to c 1 to 3, since 4, note 5.
    EXPECT_EQ(text,
              "(SELECT (\n        'default::User'::text,\n        \"t1\".\"a\"::text,\n        \"t1\".\"b\"::text,\n"
              "        \"t1\".\"c\"::text,\n        \"jt\".\"since\",\n        \"jt\".\"note\"\n    )\n    FROM "
              "\"public\".\"User.mentor\" AS \"jt\"\n    INNER JOIN \"public\".\"User\" AS \"t1\"\n    ON \"t1\".id = "
              "\"jt\".target\n    WHERE \"jt\".source = \"t0\".id)");
    const auto& pointers = node.get_if<ShapeNode::Object>()->pointers;
    ASSERT_EQ(pointers.size(), 6u);
    // The @ keeps a link property apart from a property of the linked type with the same name.
    EXPECT_EQ(shape_text(pointers[4]), "Scalar { name: \"@since\", position: 4 }");
    EXPECT_EQ(shape_text(pointers[5]), "Scalar { name: \"@note\", position: 5 }");

    // Through brings its own column names: "mentee" is matched with the parent and "mentor" with
    // the linked row.
    p.correlation = ir::IrSingleLinkCorrelation::Junction{
        ir::IrMultiLinkJoin::Through{ir::IrSource::Table{"shop", "Mentorship"}, "mentee", "mentor"}, "id"};
    p.link_properties.clear();
    p.subquery = friends_select({});
    EXPECT_EQ(written(p).first,
              "(SELECT ROW(\n        'default::User'::text\n    )\n    FROM \"shop\".\"Mentorship\" AS \"jt\"\n    "
              "INNER JOIN \"public\".\"User\" AS \"t1\"\n    ON \"t1\".id = \"jt\".\"mentor\"\n    WHERE "
              "\"jt\".\"mentee\" = \"t0\".id)");

    // A backlink key names no junction table to read from, so this join can't serve as the
    // correlation.
    p.correlation = ir::IrSingleLinkCorrelation::Junction{ir::IrMultiLinkJoin::BacklinkFk{"x_id"}, "id"};
    EXPECT_EQ(invariant_of(p),
              "internal error: entered unreachable code: a junction-backed single link's own forward join is always "
              "Standard or Through");
    // The bad correlation is still in place, yet the subquery is what gets reported, so it is
    // checked first.
    p.subquery = scalar_select(int64(1));
    EXPECT_EQ(invariant_of(p), "internal error: entered unreachable code: single-link subquery is always schema-bound");
}

TEST(MultiLink, UnlimitedOrderedAndEmptyAsAnEmptyArray) {
    ir::IrMultiLinkPointer p;
    p.alias = "friends";
    p.join = junction("User.friends", "default");
    p.subquery = friends_select({scalar("name", "name", "text")});
    p.link_properties = {{"since"}};
    auto [text, node] = written(p);
    // ARRAY over a sub-select without rows is an empty array, so no COALESCE is needed here. Each
    // element is cast to record, and the subquery's fields come before those of "jt".
    EXPECT_EQ(text,
              "ARRAY(SELECT ROW(\n            'default::User'::text,\n            \"t1\".\"name\"::text,\n            "
              "\"jt\".\"since\"\n        )::record\n    FROM \"public\".\"User.friends\" AS \"jt\"\n    INNER JOIN "
              "\"public\".\"User\" AS \"t1\"\n    ON \"t1\".id = \"jt\".target\n    WHERE \"jt\".source = \"t0\".id)");
    // The array takes the slot in the parent. Its element restarts at position 0 and is Required,
    // since an absent row adds no element.
    EXPECT_EQ(shape_text(node),
              "Array { name: \"friends\", position: 1, element: Object { name: \"\", type_name: "
              "Some(\"default::User\"), position: 0, cardinality: Required, pointers: [Scalar { name: \"__type__\", "
              "position: 0 }, Scalar { name: \"name\", position: 1 }, Scalar { name: \"@since\", position: 2 }], "
              "has_implicit_id: false } }");

    p.subquery.order_by = {sort(col("t1", "name", "text"), ir::IrSortDir::Desc)};
    p.subquery.filter = col("t1", "active", "bool");
    EXPECT_TRUE(written(p).first.ends_with(
        "WHERE \"jt\".source = \"t0\".id AND \"t1\".\"active\"\nORDER BY \"t1\".\"name\" DESC NULLS LAST)"));
}

TEST(MultiLink, LimitedRowsAreChosenInOrderInsideTheArray) {
    ir::IrMultiLinkPointer p;
    p.alias = "posts";
    p.join = ir::IrMultiLinkJoin::BacklinkFk{"author_id"};
    p.subquery = select(source("default::Post", "Post", "t1"), {scalar("title", "title", "text")});
    p.subquery.order_by = {sort(col("t1", "title", "text")),
                           sort(col("t1", "n", "int8"), ir::IrSortDir::Desc, ir::IrNulls::First)};
    p.subquery.offset = int64(1);
    p.subquery.limit = int64(2);
    // The key sits on the linked table, so there is no "jt". Order, offset and limit stand inside
    // ARRAY and choose rows per parent: of the titles A, B, C and D, the array holds B and C.
    // Equal titles are ordered by n.
    EXPECT_EQ(written(p).first,
              "ARRAY(SELECT ROW(\n            'default::Post'::text,\n            \"t1\".\"title\"::text\n        "
              ")::record\n    FROM \"public\".\"Post\" AS \"t1\"\n    WHERE \"t1\".\"author_id\" = \"t0\".id\nORDER BY "
              "\"t1\".\"title\" ASC NULLS LAST, \"t1\".\"n\" DESC NULLS FIRST\nOFFSET 1\nLIMIT 2)");

    p.subquery.order_by.clear();
    p.subquery.offset.reset();
    EXPECT_TRUE(written(p).first.ends_with("WHERE \"t1\".\"author_id\" = \"t0\".id\nLIMIT 2)"));
}

TEST(MultiLink, SingleBacklinkThroughAJunctionIsOneRecord) {
    ir::IrMultiLinkPointer p;
    p.alias = "admirer";
    // Turns the array into one record: neither ARRAY nor the ::record cast is written, and the
    // node becomes an Optional Object.
    p.single = true;
    // The junction is read backwards: the parent is matched with "target", and the linked row is
    // found through "source".
    p.join = ir::IrMultiLinkJoin::BacklinkJunction{ir::IrSource::Table{"default", "User.friends"}, "source", "target"};
    p.subquery = friends_select({scalar("name", "name", "text")});
    // Several rows may point at the same parent, and a sub-select used as a value fails on a
    // second row. Unlike for a foreign-key link, the limit is therefore written.
    p.subquery.limit = int64(1);
    auto [text, node] = written(p, 2);
    EXPECT_EQ(text,
              "(SELECT (\n            'default::User'::text,\n            \"t1\".\"name\"::text\n        )\n    FROM "
              "\"public\".\"User.friends\" AS \"jt\"\n    INNER JOIN \"public\".\"User\" AS \"t1\"\n    ON \"t1\".id = "
              "\"jt\".\"source\"\n    WHERE \"jt\".\"target\" = \"t0\".id\nLIMIT 1)");
    EXPECT_EQ(shape_text(node),
              "Object { name: \"admirer\", type_name: Some(\"default::User\"), position: 2, cardinality: Optional, "
              "pointers: [Scalar { name: \"__type__\", position: 0 }, Scalar { name: \"name\", position: 1 }], "
              "has_implicit_id: false }");

    p.subquery = friends_select({});
    EXPECT_TRUE(written(p).first.starts_with("(SELECT ROW(\n            'default::User'::text\n        )\n"));

    p.subquery = scalar_select(int64(1));
    EXPECT_EQ(invariant_of(p), "internal error: entered unreachable code: multi-link subquery is always schema-bound");
}

TEST(Junction, References) {
    using Table = ir::IrSource::Table;
    EXPECT_EQ(junction_ref(ir::IrSource::Cte{""}), "\"\"");
    EXPECT_EQ(junction_ref(ir::IrSource::Cte{"links"}), "\"links\"");
    // The dot belongs to the table name, so the whole name is quoted as one identifier.
    EXPECT_EQ(junction_ref(Table{"default", "User.friends"}), "\"public\".\"User.friends\"");
    EXPECT_EQ(junction_ref(Table{"shop", "Product.tags"}), "\"shop\".\"Product.tags\"");
    const ir::IrSource::Inherited inherited{{Table{"default", "User.friends"}, Table{"shop", "Admin.friends"}},
                                            {"source", "target", "since"}};
    // Both branches list the same columns in the same order, since UNION ALL matches them by
    // position. The brackets let the union stand where a table name would.
    EXPECT_EQ(junction_ref(inherited),
              "(SELECT \"source\", \"target\", \"since\" FROM \"public\".\"User.friends\" UNION ALL SELECT \"source\", "
              "\"target\", \"since\" FROM \"shop\".\"Admin.friends\")");

    // The declared columns lead: a has no assignment and becomes NULL, b is assigned twice and the
    // first value, 1, wins. The leading comma lets the text follow an existing column list.
    EXPECT_EQ(emit_link_prop_cols({"a", "b"}, {{"b", int64(1)}, {"b", int64(2)}}), ", NULL AS \"a\", 1 AS \"b\"");
    // An assignment to an undeclared column is dropped, so without declared columns the text is
    // empty.
    EXPECT_EQ(emit_link_prop_cols({}, {{"b", int64(1)}}), "");
}

TEST(Asserted, WhatTheHelperExamines) {
    const std::string link = written(single_link("bf", "best_friend_id", friends_select({}))).first;
    const std::string guard_head = "(SELECT \"_a\".\"v\" FROM (SELECT ";
    // The guarded value is named "_a"."v" and the helper is called in the WHERE. cardinality() of
    // an array is at least 0, so the row is kept whichever array the helper returns, while a NULL
    // would drop it.
    const std::string guard_mid = " AS \"v\") AS \"_a\"\n                     WHERE cardinality(\"_zorva\".";

    // A single link is gathered into an array by its own sub-select.
    auto [text, node] = written(asserted("assert_exists", single_link("bf", "best_friend_id", friends_select({}))));
    // The link text occurs twice, as the value and as the rows to examine. It starts with a
    // bracket, so ARRAY in front makes an array sub-select, and a link without a row reaches the
    // helper as an empty array, not as NULL.
    EXPECT_EQ(text, guard_head + link + guard_mid + "\"assert_exists\"(ARRAY" + link + "::text[])) >= 0)");
    EXPECT_TRUE(node.is<ShapeNode::Object>());

    // assert_single hands back the one element, which is made an array for cardinality().
    EXPECT_EQ(written(asserted("assert_single", single_link("bf", "best_friend_id", friends_select({})))).first,
              guard_head + link + " AS \"v\") AS \"_a\"\n                     WHERE cardinality(ARRAY[\"_zorva\"."
                                  "\"assert_single\"(ARRAY" + link + "::text[])]) >= 0)");

    // Nested assertions are looked through to the link.
    auto nested = asserted("assert_single", asserted("assert_exists", single_link("bf", "best_friend_id", friends_select({}))));
    // The inner guard is itself a bracketed sub-select, so ARRAY can gather it for the outer
    // helper in the same way.
    EXPECT_NE(written(nested).first.find("\"assert_single\"(ARRAY(SELECT \"_a\".\"v\""), std::string::npos);

    // Any other value is tested as it is, read back from the inner sub-select,
    // with the message as a second argument.
    ir::IrAssertedPointer p{"assert_distinct", computed("tags", col("t0", "tags", "text[]")), std::nullopt, str("dup")};
    EXPECT_EQ(written(p).first, guard_head + "\"t0\".\"tags\"" + guard_mid +
                                    "\"assert_distinct\"(\"_a\".\"v\"::text[], ('dup')::text)) >= 0)");

    // A check pointer is examined in place of the value.
    p.check = single_link("bf", "best_friend_id", friends_select({}));
    p.message.reset();
    // The tags are still the value handed back, while the helper sees the rows of the link. With
    // the message reset, the second argument disappears.
    EXPECT_EQ(written(p).first,
              guard_head + "\"t0\".\"tags\"" + guard_mid + "\"assert_distinct\"(ARRAY" + link + "::text[])) >= 0)");
}

TEST(ShapeSelectFromCte, ReturningRowsOfAStep) {
    const auto none = shape_select_from_cte(source("default::User", "User", "t0"), {}, "ins");
    // An empty shape gives no statement at all, so a caller has to check the optional before using
    // it.
    EXPECT_FALSE(none.sql.has_value());
    EXPECT_EQ(shape_text(none.shape), "Scalar { name: \"\", position: 0 }");

    const auto some = shape_select_from_cte(source("default::User", "User", "t0"),
                                            {implicit_id(), scalar("email", "email", "text")}, "ins");
    // The columns are unqualified: the rows come from the step "ins", and the source's alias "t0"
    // is not declared in this FROM.
    EXPECT_EQ(some.sql, "SELECT (\n    'default::User'::text,\n    \"id\"::uuid,\n    \"email\"::text\n) AS "
                        "result\nFROM \"ins\"");
    EXPECT_EQ(shape_text(some.shape),
              "Object { name: \"\", type_name: Some(\"default::User\"), position: 0, cardinality: Required, pointers: "
              "[Scalar { name: \"__type__\", position: 0 }, Scalar { name: \"id\", position: 1 }, Scalar { name: "
              "\"email\", position: 2 }], has_implicit_id: true }");
}

}  // namespace
}  // namespace zorva::sql
