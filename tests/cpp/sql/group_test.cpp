// Groups: the per-group numbering of paged elements, the three outputs with their
// record layouts and shapes, groups as array sources and as WITH steps.
#include <gtest/gtest.h>

#include <string>

#include "core/ir/build.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/group.hpp"
#include "sql/internal_error_message.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrGroup;
using ir::IrStmt;

// Written the way SQL quotes the type. The emitter turns it into public::Color for the shape, and
// a [] suffix marks an array of the enum.
const std::string kColorType = "\"public\".\"Color\"";

// The users with their names, grouped by color, in name order inside each group.
IrGroup users_by_color() {
    IrGroup g;
    g.source = source("default::User", "User", "t0");
    g.shape = {scalar("name", "name", "text")};
    // A key pairs the name reported in the group record with the expression that goes into GROUP
    // BY.
    g.keys = {{"color", col("t0", "color", kColorType)}};
    g.order_by = {sort(col("t0", "name", "text"))};
    g.output = ir::IrGroupOutput::Groups{};
    return g;
}

SqlOutput emit_group_stmt(IrGroup g) { return emit(output(IrStmt(std::move(g)))); }

using testing::message_of;

TEST(Group, OneEnumKeyWithElementOrder) {
    const auto out = emit_group_stmt(users_by_color());
    // Slot 0 holds NULL::text where an object has its type name; then come the key, the key names
    // and the elements. The element order sits inside array_agg because an ORDER BY on the outer
    // select would sort the groups, not the elements in them. The enum is cast to text in the
    // record but grouped uncast.
    EXPECT_EQ(out.sql,
              "SELECT (\n    NULL::text,\n    \"t0\".\"color\"::text,\n    ARRAY['color']::text[],\n    array_agg(ROW(\n"
              "            'default::User'::text,\n            \"t0\".\"name\"::text\n        )::record ORDER BY \"t0\".\"name\" ASC "
              "NULLS LAST)\n) AS \"result\"\nFROM \"public\".\"User\" AS \"t0\"\nGROUP BY \"t0\".\"color\"");
    // With k keys, the keys take positions 1 to k, the names k + 1 and the elements k + 2; here k
    // = 1 gives 2 and 3.
    EXPECT_EQ(shape_text(out.shape),
              "Group { key_nodes: [Enum { name: \"color\", position: 1, enum_type: \"public::Color\" }], "
              "grouping_position: 2, elements_position: 3, element: Object { name: \"\", type_name: "
              "Some(\"default::User\"), position: 0, cardinality: Many, pointers: [Scalar { name: \"__type__\", position: "
              "0 }, Scalar { name: \"name\", position: 1 }], has_implicit_id: false } }");
    EXPECT_FALSE(out.inference_plan.has_value());
}

TEST(Group, KeysOfEveryKindAndTheirPositions) {
    auto g = users_by_color();
    g.order_by.clear();
    g.shape = {implicit_id(), scalar("name", "name", "text")};
    // An enum array, a computed boolean, and an enum column without an alias whose key name holds
    // a quote. The quote is doubled in the SQL literal but stays single in the shape, and the
    // boolean gets no cast.
    g.keys = {{"colors", col("t0", "colors", kColorType + "[]")},
              {"adult", bin(col("t0", "age", "int8"), ir::BinOpKind::Ge, int64(18))},
              {"it's", col("", "color", kColorType)}};
    const auto out = emit_group_stmt(g);
    EXPECT_EQ(out.sql,
              "SELECT (\n    NULL::text,\n    \"t0\".\"colors\"::text[],\n    (\"t0\".\"age\" >= 18),\n    \"color\"::text,\n"
              "    ARRAY['colors', 'adult', 'it''s']::text[],\n    array_agg(ROW(\n            'default::User'::text,\n"
              "            \"t0\".\"id\"::uuid,\n            \"t0\".\"name\"::text\n        )::record)\n) AS \"result\"\n"
              "FROM \"public\".\"User\" AS \"t0\"\nGROUP BY \"t0\".\"colors\", (\"t0\".\"age\" >= 18), \"color\"");
    // Points into out.shape, so `out` has to outlive it.
    const auto* group = out.shape.get_if<ShapeNode::Group>();
    ASSERT_NE(group, nullptr);
    // The outer Array is the test's own wrapper. The key is the inner one at position 1, whose
    // Enum element starts again at 0.
    EXPECT_EQ(shape_text(ShapeNode(ShapeNode::Array{"", 0, Box<ShapeNode>(group->key_nodes[0])})),
              "Array { name: \"\", position: 0, element: Array { name: \"colors\", position: 1, element: Enum { name: "
              "\"\", position: 0, enum_type: \"public::Color\" } } }");
    EXPECT_EQ(shape_text(group->key_nodes[1]), "Scalar { name: \"adult\", position: 2 }");
    EXPECT_EQ(shape_text(group->key_nodes[2]), "Enum { name: \"it's\", position: 3, enum_type: \"public::Color\" }");
    EXPECT_EQ(group->grouping_position, 4u);
    EXPECT_EQ(group->elements_position, 5u);
    EXPECT_TRUE(group->element->get_if<ShapeNode::Object>()->has_implicit_id);

    // Two keys: the names at 3, the elements at 4.
    g.keys.pop_back();
    const auto two = emit_group_stmt(g);
    EXPECT_EQ(two.shape.get_if<ShapeNode::Group>()->grouping_position, 3u);
    EXPECT_EQ(two.shape.get_if<ShapeNode::Group>()->elements_position, 4u);
}

TEST(Group, PagingNumbersTheElementsPerGroup) {
    auto g = users_by_color();
    g.filter = bin(col("t0", "age", "int8"), ir::BinOpKind::Gt, int64(20));

    // No paging: the source itself, the filter as the outer WHERE.
    auto [plain_from, plain_where] = group_rows(g);
    EXPECT_EQ(plain_from, "\"public\".\"User\" AS \"t0\"");
    EXPECT_EQ(plain_where, "(\"t0\".\"age\" > 20)");

    g.offset = int64(1);
    g.limit = int64(2);
    auto [from, condition] = group_rows(g);
    // A window result can't be tested in the WHERE of the select that computes it, so the
    // numbering goes into a sub-select. That takes over the alias "t0", which keeps the key, shape
    // and order expressions valid outside. The filter moves inside, so rejected rows take no
    // number.
    EXPECT_EQ(from,
              "(SELECT \"t0\".*, row_number() OVER (PARTITION BY \"t0\".\"color\" ORDER BY \"t0\".\"name\" ASC NULLS LAST) "
              "AS \"__rk\"\n    FROM \"public\".\"User\" AS \"t0\"\n    WHERE (\"t0\".\"age\" > 20)) AS \"t0\"");
    // Numbers start at 1, so offset 1 and limit 2 keep ranks 2 and 3: of names a, b, c and d in
    // one color, b and c. The sum is left to the database, which also works when a bound is a
    // parameter. A color with a single user keeps no row and so forms no group.
    EXPECT_EQ(condition, "\"__rk\" > 1 AND \"__rk\" <= 1 + 2");
    EXPECT_TRUE(emit_group_stmt(g).sql.ends_with(") AS \"t0\"\nWHERE \"__rk\" > 1 AND \"__rk\" <= 1 + 2\nGROUP BY \"t0\".\"color\""));

    g.offset.reset();
    // Without an offset, 0 takes its place, and ranks 1 and 2 remain.
    EXPECT_EQ(group_rows(g).second, "\"__rk\" > 0 AND \"__rk\" <= 0 + 2");
    g.offset = param(0);
    g.limit.reset();
    g.filter.reset();
    g.order_by.clear();
    // An offset alone sets no upper bound. Without order_by the window has no ORDER BY either, so
    // which rows of a color are skipped is up to the database.
    EXPECT_EQ(group_rows(g),
              std::pair(std::string("(SELECT \"t0\".*, row_number() OVER (PARTITION BY \"t0\".\"color\") AS \"__rk\"\n"
                                    "    FROM \"public\".\"User\" AS \"t0\") AS \"t0\""),
                        std::optional<std::string>("\"__rk\" > $1")));
}

TEST(Group, ProjectionUsesItsOwnClausesAndNoTypeNode) {
    auto g = users_by_color();
    // There are two levels of paging. This limit caps the elements of a color before they are
    // counted, so a color with 7 users reports n = 3, while the offset and limit of `p` page the
    // resulting groups.
    g.limit = int64(3);
    ir::IrGroupProjection p;
    p.pointers = {computed("color", col("t0", "color", kColorType)),
                  computed("n", call("count", {col("t0", "id", "uuid")}, "int8"))};
    p.order_by = {sort(col("t0", "color", kColorType), ir::IrSortDir::Desc, ir::IrNulls::First)};
    p.offset = int64(1);
    p.limit = int64(5);
    g.output = ir::IrGroupOutput::Projection{p};
    const auto out = emit_group_stmt(g);
    EXPECT_TRUE(out.sql.starts_with("SELECT (\n    NULL::text,\n    \"t0\".\"color\",\n    count(\"t0\".\"id\")\n) AS \"result\"\n"
                                    "FROM (SELECT \"t0\".*, row_number() OVER (PARTITION BY \"t0\".\"color\" ORDER BY"))
        << out.sql;
    EXPECT_TRUE(out.sql.ends_with("WHERE \"__rk\" > 0 AND \"__rk\" <= 0 + 3\nGROUP BY \"t0\".\"color\"\nORDER BY "
                                  "\"t0\".\"color\" DESC NULLS FIRST\nOFFSET 1\nLIMIT 5"))
        << out.sql;
    // The NULL::text in slot 0 has no node, so the pointers start at position 1.
    EXPECT_EQ(shape_text(out.shape),
              "Object { name: \"\", type_name: None, position: 0, cardinality: Many, pointers: [Enum { name: \"color\", "
              "position: 1, enum_type: \"public::Color\" }, Scalar { name: \"n\", position: 2 }], has_implicit_id: false }");

    // A projection of nothing is a record of one field, which needs ROW.
    p.pointers.clear();
    p.order_by.clear();
    p.offset.reset();
    p.limit.reset();
    g.limit.reset();
    g.output = ir::IrGroupOutput::Projection{p};
    // GROUP BY stays although no pointer uses the key: the result is still one record per color.
    EXPECT_EQ(emit_group_stmt(g).sql,
              "SELECT ROW(\n    NULL::text\n) AS \"result\"\nFROM \"public\".\"User\" AS \"t0\"\nGROUP BY \"t0\".\"color\"");
}

TEST(Group, ElementsHaveNoGroupingAndStepWithoutIndent) {
    auto g = users_by_color();
    g.output = ir::IrGroupOutput::Elements{};
    g.limit = int64(1);
    const auto out = emit_group_stmt(g);
    // The color survives only in PARTITION BY: limit 1 gives the first user by name of each color,
    // as a row of its own, without GROUP BY. The name order decides the numbering; the outer
    // select states no order.
    EXPECT_EQ(out.sql,
              "SELECT (\n    'default::User'::text,\n    \"t0\".\"name\"::text\n) AS \"result\"\nFROM (SELECT \"t0\".*, row_number() "
              "OVER (PARTITION BY \"t0\".\"color\" ORDER BY \"t0\".\"name\" ASC NULLS LAST) AS \"__rk\"\n    FROM "
              "\"public\".\"User\" AS \"t0\") AS \"t0\"\nWHERE \"__rk\" > 0 AND \"__rk\" <= 0 + 1");
    EXPECT_EQ(shape_text(out.shape),
              "Object { name: \"\", type_name: Some(\"default::User\"), position: 0, cardinality: Many, pointers: [Scalar "
              "{ name: \"__type__\", position: 0 }, Scalar { name: \"name\", position: 1 }], has_implicit_id: false }");

    // A step passes on all columns of its row source, which for paged groups includes "__rk", and
    // leaves the shape out.
    EXPECT_EQ(emit_dml_as_cte_source(IrStmt(g)),
              "SELECT \"t0\".*\n    FROM (SELECT \"t0\".*, row_number() OVER (PARTITION BY \"t0\".\"color\" ORDER BY "
              "\"t0\".\"name\" ASC NULLS LAST) AS \"__rk\"\n    FROM \"public\".\"User\" AS \"t0\") AS \"t0\"\n    WHERE "
              "\"__rk\" > 0 AND \"__rk\" <= 0 + 1");
    g.limit.reset();
    g.shape.clear();
    EXPECT_EQ(emit_dml_as_cte_source(IrStmt(g)), "SELECT \"t0\".*\n    FROM \"public\".\"User\" AS \"t0\"");
    EXPECT_EQ(emit_group_stmt(g).sql, "SELECT ROW(\n    'default::User'::text\n) AS \"result\"\nFROM \"public\".\"User\" AS \"t0\"");

    // As a binding's step, in the statement's WITH list.
    auto reader = output(IrStmt(select(cte_source("g", "default::User", "t1"), {})));
    reader.ctes.push_back(cte("g", IrStmt(g), ir::RowKind::objects_of("default::User")));
    EXPECT_TRUE(emit(reader).sql.starts_with("WITH\n\"g\" AS (\nSELECT \"t0\".*\n    FROM \"public\".\"User\" AS \"t0\"\n)\n"));
}

TEST(Group, GroupsAndProjectionsCannotBeSteps) {
    const std::string unreachable = "internal error: entered unreachable code: cannot appear as a CTE source";
    auto g = users_by_color();
    // Both outputs make one record per group, not rows of the type that a reader could select
    // from. A quiet return would give "(no error)" and fail the comparison.
    EXPECT_EQ(message_of([&] { emit_dml_as_cte_source(IrStmt(g)); }), unreachable);
    g.output = ir::IrGroupOutput::Projection{ir::IrGroupProjection{}};
    EXPECT_EQ(message_of([&] { emit_dml_as_cte_source(IrStmt(g)); }), unreachable);
}

TEST(Group, AsAnArraySource) {
    auto g = users_by_color();
    auto reader = output(IrStmt(scalar_select(array_from(ir::IrArraySource::Group{g}))));
    const auto out = emit(reader);
    const auto inner = emit_group_rows(g);
    // The expected array is built from emit_group_rows, so this checks how the two emitters fit
    // together and not the group text itself.
    EXPECT_NE(out.sql.find("ARRAY(" + inner.sql + ")"), std::string::npos) << out.sql;

    // In a computed pointer: an array of the writer's own shape.
    g.output = ir::IrGroupOutput::Elements{};
    auto users = select(source("default::User", "User", "t9"), {computed("same", array_from(ir::IrArraySource::Group{g}))});
    // `auto` copies the node. The output is a temporary that ends with this statement, so a
    // reference would dangle. Index 1 is the computed pointer, after "__type__" at 0.
    const auto node = emit(output(IrStmt(users))).shape.get_if<ShapeNode::Object>()->pointers[1];
    EXPECT_EQ(shape_text(node),
              "Array { name: \"same\", position: 1, element: Object { name: \"\", type_name: Some(\"default::User\"), "
              "position: 0, cardinality: Many, pointers: [Scalar { name: \"__type__\", position: 0 }, Scalar { name: "
              "\"name\", position: 1 }], has_implicit_id: false } }");
}

}  // namespace
}  // namespace zorva::sql
