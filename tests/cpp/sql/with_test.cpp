// WITH lists: binding steps over selects and paths, global steps, merging into a
// statement's own WITH list, and the statement kinds still to come.
#include <gtest/gtest.h>

#include <string>

#include "core/ir/build.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/with_list.hpp"
#include "sql/internal_error_message.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrStmt;

// Builds statements by hand and compares the SQL text of their WITH steps, line breaks and
// indentation included; no server is needed. The tests work at three levels: step_of gives the
// body of one step, emit gives a whole statement with its global steps and bindings in front, and
// the remaining calls check the functions that name, join, prefix or merge steps. The User select
// made here is the usual body, and tests add a lock, a filter or more row sources to it.
ir::IrSelect users(std::string alias, std::vector<ir::IrShapePointer> shape = {}) {
    return select(source("default::User", "User", std::move(alias)), std::move(shape));
}

// Returns the body alone, without the step's name or parentheses, which is why the expected texts
// below start directly with SELECT or its indentation.
std::string step_of(IrStmt stmt) { return emit_dml_as_cte_source(stmt); }

using testing::message_of;

TEST(WithList, BindingOverASelectPutInFront) {
    // The statement reads the step under its own alias t1, while the step's body uses t0. The body
    // selects * although its shape is empty, so the outer select finds "email" in the step.
    auto out = output(IrStmt(select(cte_source("u", "default::User", "t1"), {scalar("email", "email", "text")})));
    out.ctes.push_back(cte("u", IrStmt(users("t0")), ir::RowKind::objects_of("default::User")));
    EXPECT_EQ(emit(out).sql,
              "WITH\n\"u\" AS (\n    SELECT * FROM \"public\".\"User\" AS \"t0\"\n)\nSELECT (\n    'default::User'::text,\n"
              "    \"t1\".\"email\"::text\n) AS result\nFROM \"u\" AS \"t1\"");
}

TEST(WithList, ALockedBindingKeepsItsLock) {
    auto locked = users("t0");
    locked.lock = ir::IrLockClause{ir::IrLockStrength::Update, ir::IrLockWait::Block};
    auto out = output(IrStmt(select(cte_source("u", "default::User", "t1"), {})));
    out.ctes.push_back(cte("u", IrStmt(locked), ir::RowKind::objects_of("default::User")));
    // Only the start is compared, since the lock's place is the point: FOR UPDATE must stand
    // inside the step's parentheses, next to the table it locks.
    EXPECT_TRUE(emit(out).sql.starts_with("WITH\n\"u\" AS (\n    SELECT * FROM \"public\".\"User\" AS \"t0\"\nFOR UPDATE\n)\n"));

    // With a filter and a limit added, the lock still comes last, after WHERE and LIMIT, and
    // NoWait adds NOWAIT to the same line.
    locked.filter = col("t0", "active", "bool");
    locked.limit = int64(1);
    locked.lock->wait = ir::IrLockWait::NoWait;
    EXPECT_EQ(step_of(IrStmt(locked)),
              "    SELECT * FROM \"public\".\"User\" AS \"t0\"\nWHERE \"t0\".\"active\"\nLIMIT 1\nFOR UPDATE NOWAIT");
}

TEST(WithList, SelectStepForms) {
    auto distinct = users("t0");
    distinct.distinct = true;
    distinct.order_by = {sort(col("t0", "name", "text"))};
    EXPECT_EQ(step_of(IrStmt(distinct)),
              "    SELECT DISTINCT * FROM \"public\".\"User\" AS \"t0\"\nORDER BY \"t0\".\"name\" ASC NULLS LAST");

    // A polymorphic select reads a subquery that tags each row with its type name and lists only
    // poly_columns. With a single implementor there is no UNION ALL.
    auto poly = users("t0");
    poly.polymorphic = true;
    poly.poly_implementors = {implementor("default::User", "User", "default")};
    poly.poly_columns = {"id"};
    EXPECT_EQ(step_of(IrStmt(poly)),
              "    SELECT * FROM (\n    SELECT 'default::User'::text AS \"__type__\", \"id\" FROM \"public\".\"User\"\n    "
              ") AS \"t0\"");
    // The same select reading a step instead of a table drops the subquery, even though its
    // implementors are still set: a plain SELECT * from the step is enough. The pointer is used
    // unchecked, which holds because users() makes a Bound row source.
    poly.rows[0].get_if<ir::IrRowSource::Bound>()->source = cte_source("v", "default::User", "t0");
    EXPECT_EQ(step_of(IrStmt(poly)), "    SELECT * FROM \"v\" AS \"t0\"");

    // Two row sources become one UNION ALL under the alias of the first, so t1 does not appear in
    // the text. Without poly_implementors, the branches come from the sources themselves.
    auto both = users("t0");
    both.rows.push_back(ir::IrRowSource::Bound{source("shop::Product", "Product", "t1"), {}});
    both.poly_columns = {"id"};
    EXPECT_EQ(step_of(IrStmt(both)),
              "    SELECT * FROM (\n    SELECT 'default::User'::text AS \"__type__\", \"id\" FROM \"public\".\"User\"\n    "
              "UNION ALL\n    SELECT 'shop::Product'::text AS \"__type__\", \"id\" FROM \"shop\".\"Product\"\n    ) AS "
              "\"t0\"");

    // A scalar step exposes the value twice, wrapped in a row as result and bare as v. A select
    // with no row source still gives a valid query, one that returns no rows.
    EXPECT_EQ(step_of(IrStmt(scalar_select(int64(1)))), "SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar");
    EXPECT_EQ(step_of(IrStmt(ir::IrSelect{})), "SELECT NULL AS result WHERE FALSE");
}

TEST(WithList, PathStepForms) {
    // An object result takes the whole row of the path's last alias, "t1".*, so a reader of the
    // step sees the target's columns and none of t0's.
    auto path = path_select(source("default::User", "User", "t0"),
                            {single_step("t0", "best_friend_id", source("default::User", "User", "t1"))},
                            object_result("t1", "default::User", {}));
    path.limit = int64(3);
    const std::string joins =
        "\"public\".\"User\" AS \"t0\"\nJOIN \"public\".\"User\" AS \"t1\" ON \"t0\".\"best_friend_id\" = \"t1\".\"id\"";
    EXPECT_EQ(step_of(IrStmt(path)), "    SELECT \"t1\".*\n    FROM " + joins + "\nLIMIT 3");

    // The enum value is cast to text only in the outer ROW; v keeps its own type. DISTINCT sits in
    // the inner select, so duplicates are removed before the rows are wrapped.
    path.result = scalar_result(col("t1", "color", "\"public\".\"Color\""));
    path.distinct = true;
    path.limit.reset();
    EXPECT_EQ(step_of(IrStmt(path)), "    SELECT ROW(v::text) AS result, v FROM (SELECT DISTINCT \"t1\".\"color\" AS v\n    "
                                     "FROM " + joins + ") AS _scalar");
    path.result = scalar_result(col("t1", "name", "text"));
    path.distinct = false;
    EXPECT_EQ(step_of(IrStmt(path)),
              "    SELECT ROW(v) AS result, v FROM (SELECT \"t1\".\"name\" AS v\n    FROM " + joins + ") AS _scalar");
}

TEST(WithList, CorrelatedAndQuotedStepNames) {
    auto correlated = cte("w", IrStmt(users("t0")), ir::RowKind::objects_of("default::User"));
    // Ties the step to the loop step _for_x: its body runs once per loop row through the LATERAL
    // join, and "_outer__w" carries the loop value that each row belongs to.
    correlated.correlated_to = "_for_x";
    // Each step is a separate string without commas, left for the caller to join. The quote in a"b
    // is doubled inside the quoted name.
    EXPECT_EQ(emit_user_cte_parts({correlated, cte("a\"b", IrStmt(scalar_select(int64(1))), ir::RowKind::values_of("int8"))}),
              (std::vector<std::string>{
                  "\"w\" AS (\nSELECT \"_for_x\".\"v\" AS \"_outer__w\", \"_row\".*\nFROM \"_for_x\"\nCROSS JOIN LATERAL "
                  "(\n    SELECT * FROM \"public\".\"User\" AS \"t0\"\n) AS \"_row\"\n)",
                  "\"a\"\"b\" AS (\nSELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar\n)"}));
    // Gives the same steps with the correlation removed, so they print as ordinary bodies. The
    // size is asserted first because the next lines index the result.
    const auto plain = uncorrelated_body_ctes({correlated});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_FALSE(plain[0].correlated_to.has_value());
    EXPECT_EQ(plain[0].name, "w");
    EXPECT_EQ(prefix_body_ctes("SELECT 1", {}), "SELECT 1");
    EXPECT_EQ(prefix_body_ctes("SELECT 1", plain),
              "WITH\n\"w\" AS (\n    SELECT * FROM \"public\".\"User\" AS \"t0\"\n)\nSELECT 1");
    // The prefix ends with a line break, so a statement can be appended to it directly.
    EXPECT_EQ(emit_cte_prefix(plain), "WITH\n\"w\" AS (\n    SELECT * FROM \"public\".\"User\" AS \"t0\"\n)\n");
}

TEST(WithList, MergingIntoAnExistingList) {
    // New steps go in front of the existing ones, so the statement's own steps may refer to them.
    // The old WITH and the white space after it are replaced, and later steps are indented five
    // blanks to line up under the first.
    EXPECT_EQ(merge_into_existing_with("WITH\n\"a\" AS (x)\nSELECT 1", {"\"n\" AS (y)"}),
              "WITH \"n\" AS (y),\n     \"a\" AS (x)\nSELECT 1");
    EXPECT_EQ(merge_into_existing_with("WITH \"a\" AS (x) SELECT 1", {"s1", "s2"}), "WITH s1,\n     s2,\n     \"a\" AS (x) SELECT 1");
    // An empty result means nothing was merged: the word must be upper-case WITH followed by white
    // space, and there must be at least one step to add.
    EXPECT_EQ(merge_into_existing_with("WITHa", {"s"}), std::nullopt);
    EXPECT_EQ(merge_into_existing_with("with\nx", {"s"}), std::nullopt);
    EXPECT_EQ(merge_into_existing_with("WITH", {"s"}), std::nullopt);
    EXPECT_EQ(merge_into_existing_with("WITH\nx", {}), std::nullopt);
}

TEST(WithList, GlobalSteps) {
    auto out = output(IrStmt(scalar_select(int64(1))));
    // The last number is the parameter's index counted from zero, so 0 reads $1 and the 2 below
    // reads $3; the gap shows that the index decides, not the position in the list.
    out.global_ctes.push_back(ir::IrGlobalCte::Param{"__global__default::a", "default::a", "text", 0});
    out.global_ctes.push_back(ir::IrGlobalCte::Param{"__global__default::b", "default::b", "int8", 2});
    const std::string globals =
        "WITH \"__global__default::a\" AS (SELECT $1::text AS \"value\"),\n     \"__global__default::b\" AS (SELECT "
        "$3::int8 AS \"value\")";
    EXPECT_EQ(emit(out).sql, globals + "\nSELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar");

    // Globals first, then the bindings, then the statement.
    out.ctes.push_back(cte("u", IrStmt(users("t0")), ir::RowKind::objects_of("default::User")));
    EXPECT_EQ(emit(out).sql, globals + ",\n     \"u\" AS (\n    SELECT * FROM \"public\".\"User\" AS \"t0\"\n)\nSELECT "
                                       "ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar");

    auto bound = users("t0");
    bound.filter = col("t0", "admin", "bool");
    auto path = path_select(source("default::User", "User", "t0"), {}, scalar_result(col("t0", "name", "text")));
    path.limit = int64(1);
    // Two row sources leave no single row to take a value from, which is the reason this select is
    // among the NULL cases below.
    auto several = users("t0");
    several.rows.push_back(several.rows.front());
    struct Case {
        IrStmt stmt;
        std::string body;
    };
    // A global step must have one column called "value". An object gives its id, and a scalar or a
    // path's scalar gives itself. The forms that offer no such single value give NULL, so the step
    // still exists with the right column.
    const Case computed[] = {
        {IrStmt(bound), "SELECT \"t0\".\"id\" AS \"value\"\nFROM \"public\".\"User\" AS \"t0\"\nWHERE \"t0\".\"admin\""},
        {IrStmt(scalar_select(int64(7))), "SELECT 7 AS \"value\""},
        {IrStmt(path), "SELECT \"t0\".\"name\" AS \"value\"\nFROM \"public\".\"User\" AS \"t0\"\nLIMIT 1"},
        {IrStmt(path_select(source("default::User", "User", "t0"), {}, object_result("t0", "default::User", {}))),
         "SELECT \"t0\".\"id\" AS \"value\"\nFROM \"public\".\"User\" AS \"t0\""},
        {IrStmt(several), "SELECT NULL AS \"value\""},
        {IrStmt(ir::IrSelect{}), "SELECT NULL AS \"value\""},
        {IrStmt(free_select(ir::IrFreeExpr::Tuple{{int64(1)}})), "SELECT NULL AS \"value\""},
        {IrStmt(ir::IrGroup{}), "SELECT NULL AS \"value\""},
    };
    for (const auto& c : computed) EXPECT_EQ(emit_for_global_cte(c.stmt), c.body);
    // A computed global has its body on lines of its own, unlike the one-line form of a parameter
    // global above.
    EXPECT_EQ(emit_global_cte_parts({ir::IrComputedGlobalCte{"__global__default::c", "default::c", IrStmt(scalar_select(int64(7)))}}),
              std::vector<std::string>{"\"__global__default::c\" AS (\nSELECT 7 AS \"value\"\n)"});
}

TEST(WithList, KindsThatCannotBeSteps) {
    const std::string prefix = "internal error: entered unreachable code: ";
    EXPECT_EQ(message_of([&] { step_of(IrStmt(ir::IrVectorSearch{})); }), prefix + "cannot appear as a CTE source");
    EXPECT_EQ(message_of([&] { step_of(IrStmt(ir::IrFtsSearch{})); }), prefix + "cannot appear as a CTE source");
    ir::IrGroup groups;
    // Set explicitly, because the case under test is a group statement whose output is its groups.
    groups.output = ir::IrGroupOutput::Groups{};
    EXPECT_EQ(message_of([&] { step_of(IrStmt(groups)); }), prefix + "cannot appear as a CTE source");
}

}  // namespace
}  // namespace zorva::sql
