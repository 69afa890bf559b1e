// Path selects: join chains in both writers and every result form.
#include <gtest/gtest.h>

#include <string>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/path_select.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrPathJoin;

ir::IrSource user(std::string alias) { return source("default::User", "User", std::move(alias)); }

// The expected SQL shows only the target's alias, which names the whole subquery. The step name
// "x" given to cte_source does not appear in it.
IrPathJoin lateral(std::string target_alias, ir::IrPathSelect inner) {
    return IrPathJoin::Lateral{std::move(inner), cte_source("x", "default::User", std::move(target_alias))};
}

// Every join kind once, in a chain from t0.
std::vector<IrPathJoin> every_join() {
    // The inner path uses t10 and t11 so that its aliases cannot be confused with the outer
    // chain's t0 to t7.
    ir::IrPathSelect inner = path_select(user("t10"), {single_step("t10", "best_friend_id", user("t11"))},
                                         object_result("t11", "default::User", {}));
    // The filter and the limit belong to the subquery: they must be written inside its
    // parentheses, where the limit applies anew for each outer row.
    inner.filter = col("t11", "active", "bool");
    inner.limit = int64(1);
    // Each join starts from the alias the one before it brought in, t0 to t7. The order is
    // therefore fixed, as a JOIN condition can use only tables already joined.
    return {
        single_step("t0", "best_friend_id", user("t1")),
        IrPathJoin::Multi{"t1", "j2", junction("User.friends", "default"), user("t2")},
        IrPathJoin::Multi{"t2", "j3", ir::IrMultiLinkJoin::Through{ir::IrSource::Table{"shop", "Membership"}, "member", "club"},
                          source("shop::Club", "Club", "t3")},
        IrPathJoin::BacklinkSingle{"t3", "club_id", source("default::Post", "Post", "t4")},
        IrPathJoin::Function{"default", "tags_of", {col("t4", "id", "uuid"), int64(2)}, source("default::Tag", "Tag", "t5")},
        lateral("t6", inner),
        IrPathJoin::BacklinkMulti{"t6", "j7", ir::IrSource::Table{"default", "User.friends"}, "source", "target",
                                  user("t7")},
    };
}

// Links kept in a table of their own take two JOIN lines, first that table and then the target.
// The last step runs backwards over "User.friends": t6 is matched to "target" and t7 is found
// through "source", the reverse of the second step. The lateral subquery has its condition inside,
// so it joins ON TRUE.
TEST(PathJoins, ChainOfEveryJoinKind) {
    EXPECT_EQ(emit_path_joins(user("t0"), every_join()),
              "\"public\".\"User\" AS \"t0\"\n"
              "JOIN \"public\".\"User\" AS \"t1\" ON \"t0\".\"best_friend_id\" = \"t1\".\"id\"\n"
              "JOIN \"public\".\"User.friends\" AS \"j2\" ON \"j2\".\"source\" = \"t1\".\"id\"\n"
              "JOIN \"public\".\"User\" AS \"t2\" ON \"t2\".\"id\" = \"j2\".\"target\"\n"
              "JOIN \"shop\".\"Membership\" AS \"j3\" ON \"j3\".\"member\" = \"t2\".\"id\"\n"
              "JOIN \"shop\".\"Club\" AS \"t3\" ON \"t3\".\"id\" = \"j3\".\"club\"\n"
              "JOIN \"public\".\"Post\" AS \"t4\" ON \"t4\".\"club_id\" = \"t3\".\"id\"\n"
              "CROSS JOIN LATERAL \"public\".\"tags_of\"(\"t4\".\"id\", 2) AS \"t5\"\n"
              "JOIN LATERAL (\nSELECT \"t11\".* FROM \"public\".\"User\" AS \"t10\"\nJOIN \"public\".\"User\" AS \"t11\" "
              "ON \"t10\".\"best_friend_id\" = \"t11\".\"id\"\nWHERE \"t11\".\"active\"\nLIMIT 1\n) AS \"t6\" ON TRUE\n"
              "JOIN \"public\".\"User.friends\" AS \"j7\" ON \"j7\".\"target\" = \"t6\".\"id\"\n"
              "JOIN \"public\".\"User\" AS \"t7\" ON \"t7\".\"id\" = \"j7\".\"source\"");
    // With no step the chain is just the source, with no line break after it.
    EXPECT_EQ(emit_path_joins(user("t0"), {}), "\"public\".\"User\" AS \"t0\"");
}

// The second writer puts one step on one line and starts it with a space, so it can be appended to
// existing text. It also orders the sides of some conditions differently from the chain writer, so
// the expected texts cannot be shared.
TEST(PathJoins, OneLineForms) {
    // Entry i belongs to join i of every_join. A join added there needs its line here at the same
    // place, because the loop below counts by the joins.
    const char* const lines[] = {
        " JOIN \"public\".\"User\" AS \"t1\" ON \"t1\".\"id\" = \"t0\".\"best_friend_id\"",
        " JOIN \"public\".\"User.friends\" AS \"j2\" ON \"j2\".\"source\" = \"t1\".\"id\" JOIN \"public\".\"User\" AS "
        "\"t2\" ON \"j2\".\"target\" = \"t2\".\"id\"",
        " JOIN \"shop\".\"Membership\" AS \"j3\" ON \"j3\".\"member\" = \"t2\".\"id\" JOIN \"shop\".\"Club\" AS \"t3\" ON "
        "\"j3\".\"club\" = \"t3\".\"id\"",
        " JOIN \"public\".\"Post\" AS \"t4\" ON \"t4\".\"club_id\" = \"t3\".\"id\"",
        " CROSS JOIN LATERAL \"public\".\"tags_of\"(\"t4\".\"id\", 2) AS \"t5\"",
        " JOIN LATERAL (\nSELECT \"t11\".* FROM \"public\".\"User\" AS \"t10\"\nJOIN \"public\".\"User\" AS \"t11\" ON "
        "\"t10\".\"best_friend_id\" = \"t11\".\"id\"\nWHERE \"t11\".\"active\"\nLIMIT 1\n) AS \"t6\" ON TRUE",
        " JOIN \"public\".\"User.friends\" AS \"j7\" ON \"j7\".\"target\" = \"t6\".\"id\" JOIN \"public\".\"User\" AS "
        "\"t7\" ON \"t7\".\"id\" = \"j7\".\"source\"",
    };
    const auto joins = every_join();
    for (std::size_t i = 0; i < joins.size(); ++i) EXPECT_EQ(emit_path_join_sql(joins[i]), lines[i]) << i;
}

// Both writers handle these steps separately, so each broken step goes through both and must give
// the same message.
TEST(PathJoins, BrokenInvariants) {
    const std::string prefix = "internal error: entered unreachable code: ";
    // Returns text in both outcomes. A writer that fails to throw then shows up as "(no error)" in
    // the comparison.
    auto message = [](auto&& write) -> std::string {
        try {
            write();
        } catch (const error::InternalError& e) {
            return e.what();
        }
        return "(no error)";
    };
    // A backlink column stored in the join kind for forward links, a combination that the step
    // types allow but the writers must refuse.
    const IrPathJoin backlink = IrPathJoin::Multi{"t0", "j1", ir::IrMultiLinkJoin::BacklinkFk{"x_id"}, user("t1")};
    // The subquery's result is a number, so it has no object row that a later step could join on.
    const IrPathJoin scalar_lateral = lateral("t1", path_select(user("t10"), {}, scalar_result(int64(1))));
    const std::string forward = prefix + "a forward multi-link path step never uses a backlink join variant";
    const std::string computed = prefix + "a lateral step is only built for an object-valued computed";
    EXPECT_EQ(message([&] { emit_path_joins(user("t0"), {backlink}); }), forward);
    EXPECT_EQ(message([&] { emit_path_join_sql(backlink); }), forward);
    EXPECT_EQ(message([&] { emit_path_joins(user("t0"), {scalar_lateral}); }), computed);
    EXPECT_EQ(message([&] { emit_path_join_sql(scalar_lateral); }), computed);
}

// Checks the select list and the shape together, since the reader of a result relies on both
// agreeing about positions and wrapping. The paths have no joins, so every case shares one FROM
// line.
TEST(PathSelect, ResultForms) {
    const std::string from = "\nFROM \"public\".\"User\" AS \"t0\"";
    struct Case {
        ir::IrPathResult result;
        std::string head;
        std::string shape;
    };
    // The same cast shape is used for an array column and a single one. The array is wrapped in
    // ROW and described as an Array of the tuple, while the single value is already a row and is
    // selected bare.
    ir::TupleCastShape pair{"default::Pair", {JsonMember{"x", JsonMemberKind::Scalar{}}}};
    const std::string pair_shape =
        "Tuple { name: \"\", position: 0, elements: [Scalar { name: \"\", position: 0 }], names: Some([\"x\"]), "
        "type_name: Some(\"default::Pair\") }";
    // The type name fills position 0, so id and name follow at 1 and 2. An object with no fields
    // needs the word ROW, because PostgreSQL reads one value in parentheses as the value itself.
    // Enums are cast to text and enum arrays to text[], and a JSON field goes out unwrapped as a
    // RawScalar.
    const Case cases[] = {
        {object_result("t0", "default::User", {implicit_id(), scalar("name", "name", "text")}),
         "SELECT (\n    'default::User'::text,\n    \"t0\".\"id\"::uuid,\n    \"t0\".\"name\"::text\n) AS result",
         "Object { name: \"\", type_name: Some(\"default::User\"), position: 0, cardinality: Many, pointers: [Scalar { "
         "name: \"__type__\", position: 0 }, Scalar { name: \"id\", position: 1 }, Scalar { name: \"name\", position: "
         "2 }], has_implicit_id: true }"},
        {object_result("t0", "default::User", {}), "SELECT ROW(\n    'default::User'::text\n) AS result",
         "Object { name: \"\", type_name: Some(\"default::User\"), position: 0, cardinality: Many, pointers: [Scalar { "
         "name: \"__type__\", position: 0 }], has_implicit_id: false }"},
        {scalar_result(ir::IrExpr::JsonbField{col("t0", "data", "jsonb"), "k"}), "SELECT (\"t0\".\"data\"->'k') AS result",
         "RawScalar"},
        {ir::IrPathResult::Scalar{col("t0", "pairs", "\"public\".\"Pair_t\"[]"), pair}, "SELECT ROW(\"t0\".\"pairs\") AS result",
         "Array { name: \"\", position: 0, element: " + pair_shape + " }"},
        {ir::IrPathResult::Scalar{col("t0", "pair", "\"public\".\"Pair_t\""), pair}, "SELECT \"t0\".\"pair\" AS result",
         pair_shape},
        {scalar_result(col("t0", "pair", "__nt__:default::Pair")), "SELECT \"t0\".\"pair\" AS result",
         "NamedTuple { name: \"\", position: 0, type_name: Some(\"default::Pair\"), members: None, is_free_object: false }"},
        {scalar_result(col("t0", "color", "\"public\".\"Color\"")), "SELECT ROW(\"t0\".\"color\"::text) AS result",
         "Enum { name: \"\", position: 0, enum_type: \"public::Color\" }"},
        {scalar_result(col("t0", "colors", "\"public\".\"Color\"[]")), "SELECT ROW(\"t0\".\"colors\"::text[]) AS result",
         "Array { name: \"\", position: 0, element: Enum { name: \"\", position: 0, enum_type: \"public::Color\" } }"},
        {scalar_result(col("t0", "name", "text")), "SELECT ROW(\"t0\".\"name\") AS result", "Scalar { name: \"\", position: 0 }"},
    };
    for (const auto& c : cases) {
        // The path goes through the top-level emit, as that is where the shape is returned beside
        // the SQL.
        const auto out = emit(output(ir::IrStmt(path_select(user("t0"), {}, c.result))));
        EXPECT_EQ(out.sql, c.head + from);
        EXPECT_EQ(shape_text(out.shape), c.shape);
    }
}

TEST(PathSelect, ClausesDistinctAndTheImplementorUnion) {
    auto path = path_select(user("t0"), {single_step("t0", "best_friend_id", user("t1"))}, scalar_result(col("t1", "name", "text")));
    path.distinct = true;
    path.filter = col("t0", "active", "bool");
    // The sort key is the plain column, while the select list holds ROW of it. The two are
    // different expressions, so DISTINCT would not accept the key unless it were selected as well.
    path.order_by = {sort(col("t1", "name", "text"))};
    // Skipping and limiting must follow both the removal of duplicates and the sort. For the
    // distinct names a, b, c and d, offset 1 and limit 2 give b and c.
    path.offset = int64(1);
    path.limit = int64(2);
    // PostgreSQL orders distinct rows only by what they select: the key is
    // selected beside the value, and the rows ordered and paged outside.
    EXPECT_EQ(emit_path_select(path).sql,
              "SELECT \"result\" FROM (\nSELECT DISTINCT ROW(\"t1\".\"name\") AS result, \"t1\".\"name\" AS \"_sort0\"\n"
              "FROM \"public\".\"User\" AS \"t0\"\nJOIN \"public\".\"User\" AS \"t1\" ON \"t0\".\"best_friend_id\" = "
              "\"t1\".\"id\"\nWHERE \"t0\".\"active\"\n) AS \"_distinct\"\nORDER BY (\"_sort0\") ASC NULLS LAST\nOFFSET 1\n"
              "LIMIT 2");

    // Over an interface the joins are not written: the rows are the implementors'.
    auto poly = path_select(source("default::Named", "Named", "t0"), {single_step("t0", "x_id", user("t1"))},
                            object_result("t0", "default::Named", {}));
    // Each implementor is read from its own schema, "public" for default and "shop" for shop. The
    // result asks for no fields, so "__type__" is the only column the branches need, and the join
    // to t1 given above does not appear in the text.
    poly.poly_implementors = {implementor("default::User", "User", "default"), implementor("shop::Product", "Product", "shop")};
    EXPECT_EQ(emit_path_select(poly).sql,
              "SELECT ROW(\n    'default::Named'::text\n) AS result\nFROM (\n    SELECT 'default::User'::text AS "
              "\"__type__\" FROM \"public\".\"User\"\n    UNION ALL\n    SELECT 'shop::Product'::text AS \"__type__\" FROM "
              "\"shop\".\"Product\"\n) AS \"t0\"");
}

}  // namespace
}  // namespace zorva::sql
