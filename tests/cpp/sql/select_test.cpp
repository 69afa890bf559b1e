// Bound selects, their clauses, row-source references and interface fan-out.
#include <gtest/gtest.h>

#include <string>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/sql/context.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrSelect;
using ir::IrStmt;

// Each call builds a fresh output without bindings or fan-outs. Tests that need either one build
// the output themselves and call emit directly.
SqlOutput emit_stmt(IrStmt stmt) { return emit(output(std::move(stmt))); }

// Pointers in the shape must refer to alias "t0". An empty shape is allowed and yields a record
// that holds only the type name.
IrSelect users(std::vector<ir::IrShapePointer> shape) {
    return select(source("default::User", "User", "t0"), std::move(shape));
}

// Implementors become the arms of the union in the order given, and the columns are selected in
// each arm. Both tables therefore need an "id" and a "name" of compatible types.
ir::IrPolyFanout user_fanout() {
    return ir::IrPolyFanout{{implementor("default::User", "User", "default"), implementor("default::Admin", "Admin", "default")},
                            {"id", "name"}};
}

// The type name takes slot 0 of the record, so the first pointer of the shape is at position 1.
// The shape text has to agree with the SQL on these positions, since they are what ties a record's
// fields to its names.
TEST(BoundSelect, OneScalarAsWrittenByTheTemplate) {
    const auto out = emit_stmt(users({scalar("email", "email", "text")}));
    EXPECT_EQ(out.sql,
              "SELECT (\n    'default::User'::text,\n    \"t0\".\"email\"::text\n) AS result\nFROM \"public\".\"User\" "
              "AS \"t0\"");
    EXPECT_EQ(shape_text(ShapeDescriptor{out.shape}),
              "ShapeDescriptor { root: Object { name: \"\", type_name: Some(\"default::User\"), position: 0, "
              "cardinality: Many, pointers: [Scalar { name: \"__type__\", position: 0 }, Scalar { name: \"email\", "
              "position: 1 }], has_implicit_id: false } }");
    EXPECT_FALSE(out.inference_plan.has_value());
}

TEST(BoundSelect, ClausesInTheirFixedOrderThenTheLock) {
    auto s = users({scalar("email", "email", "text")});
    s.offset = int64(1);
    s.limit = int64(2);
    // The lock is set together with an offset and a limit to show that it comes after both. OFFSET
    // is written before LIMIT, an order PostgreSQL accepts.
    s.lock = ir::IrLockClause{ir::IrLockStrength::NoKeyUpdate, ir::IrLockWait::SkipLocked};
    EXPECT_TRUE(emit_stmt(s).sql.ends_with("AS \"t0\"\nOFFSET 1\nLIMIT 2\nFOR NO KEY UPDATE SKIP LOCKED"));

    // The offset and limit set above stay in place, so this second text shows WHERE, ORDER BY,
    // OFFSET, LIMIT and the lock in one statement.
    s.filter = eq(col("t0", "age", "int8"), param(0));
    // A sort without further arguments is written out as ASC NULLS LAST. Direction and null
    // placement are both spelled out in the SQL, so neither is left to the server's defaults.
    s.order_by = {sort(col("t0", "name", "text")), sort(col("t0", "age", "int8"), ir::IrSortDir::Desc, ir::IrNulls::First)};
    // Block adds no word after the strength, because waiting for the lock is what PostgreSQL does
    // unless NOWAIT or SKIP LOCKED is given.
    s.lock = ir::IrLockClause{ir::IrLockStrength::KeyShare, ir::IrLockWait::Block};
    EXPECT_TRUE(emit_stmt(s).sql.ends_with(
        "AS \"t0\"\nWHERE (\"t0\".\"age\" = $1)\nORDER BY \"t0\".\"name\" ASC NULLS LAST, \"t0\".\"age\" DESC NULLS "
        "FIRST\nOFFSET 1\nLIMIT 2\nFOR KEY SHARE"));

    // With the two locks above, these rows cover PostgreSQL's four row lock strengths and its
    // three ways of waiting.
    const std::pair<ir::IrLockClause, const char*> locks[] = {
        {{ir::IrLockStrength::Update, ir::IrLockWait::NoWait}, "\nFOR UPDATE NOWAIT"},
        {{ir::IrLockStrength::Share, ir::IrLockWait::Block}, "\nFOR SHARE"},
    };
    for (const auto& [lock, tail] : locks) {
        auto l = users({});
        l.lock = lock;
        EXPECT_TRUE(emit_stmt(l).sql.ends_with(tail)) << tail;
    }
}

TEST(BoundSelect, DistinctAndTheRecordOfAnEmptyShape) {
    auto s = users({scalar("email", "email", "text")});
    // DISTINCT applies to the whole record, so two rows merge only when the type name and each
    // selected field are equal.
    s.distinct = true;
    EXPECT_TRUE(emit_stmt(s).sql.starts_with("SELECT DISTINCT (\n"));

    // A record of one field needs ROW: "(x)" would be the text x itself.
    const auto empty = emit_stmt(users({}));
    EXPECT_EQ(empty.sql, "SELECT ROW(\n    'default::User'::text\n) AS result\nFROM \"public\".\"User\" AS \"t0\"");
    EXPECT_EQ(shape_text(empty.shape),
              "Object { name: \"\", type_name: Some(\"default::User\"), position: 0, cardinality: Many, pointers: "
              "[Scalar { name: \"__type__\", position: 0 }], has_implicit_id: false }");
}

// The flag depends on position, not on the id being present: the second select also has the
// implicit id, but after the email, and reports false.
TEST(BoundSelect, ImplicitIdOnlyFromTheFirstPointer) {
    auto first = emit_stmt(users({implicit_id(), scalar("email", "email", "text")}));
    EXPECT_TRUE(first.shape.get_if<ShapeNode::Object>()->has_implicit_id);
    EXPECT_NE(first.sql.find("\"t0\".\"id\"::uuid"), std::string::npos);
    auto second = emit_stmt(users({scalar("email", "email", "text"), implicit_id()}));
    EXPECT_FALSE(second.shape.get_if<ShapeNode::Object>()->has_implicit_id);
}

// The type slot reads the "__type__" column instead of a constant, so each row reports the table
// it came from. The union also selects "id", though the shape does not use it, because its columns
// come from poly_columns and not from the shape.
TEST(BoundSelect, PolymorphicReadsTheImplementorUnion) {
    auto s = users({scalar("name", "name", "text")});
    s.polymorphic = true;
    s.poly_implementors = user_fanout().implementors;
    s.poly_columns = user_fanout().columns;
    EXPECT_EQ(emit_stmt(s).sql,
              "SELECT (\n    \"t0\".\"__type__\",\n    \"t0\".\"name\"::text\n) AS result\nFROM (\n    SELECT "
              "'default::User'::text AS \"__type__\", \"id\", \"name\" FROM \"public\".\"User\"\n    UNION ALL\n    "
              "SELECT 'default::Admin'::text AS \"__type__\", \"id\", \"name\" FROM \"public\".\"Admin\"\n) AS \"t0\"");

    // A CTE already carries the column: no second union.
    s.rows[0].get_if<ir::IrRowSource::Bound>()->source = cte_source("u", "default::User", "t0");
    EXPECT_EQ(emit_stmt(s).sql,
              "SELECT (\n    \"t0\".\"__type__\",\n    \"t0\".\"name\"::text\n) AS result\nFROM \"u\" AS \"t0\"");
}

// The map alone changes what FROM reads, not how rows are labelled. Since the select is not marked
// polymorphic, rows from the Admin table also carry 'default::User' in their record.
TEST(BoundSelect, FanoutFromTheOutputsMapKeepsTheConstantTypeWhenNotPolymorphic) {
    auto out = output(IrStmt(users({})));
    out.subtype_fanouts = std::make_shared<const ir::FanoutMap>(ir::FanoutMap{{{"default", "User"}, user_fanout()}});
    EXPECT_EQ(emit(out).sql,
              "SELECT ROW(\n    'default::User'::text\n) AS result\nFROM (\n    SELECT 'default::User'::text AS "
              "\"__type__\", \"id\", \"name\" FROM \"public\".\"User\"\n    UNION ALL\n    SELECT 'default::Admin'::text "
              "AS \"__type__\", \"id\", \"name\" FROM \"public\".\"Admin\"\n) AS \"t0\"");
    // The map is the write's own: the next write without it reads the table.
    EXPECT_EQ(emit_stmt(users({})).sql,
              "SELECT ROW(\n    'default::User'::text\n) AS result\nFROM \"public\".\"User\" AS \"t0\"");
}

TEST(SourceRef, CtesRowsTablesAndFanouts) {
    ir::FanoutMap map;
    map[{"default", "User"}] = user_fanout();
    // A table of the CTE's or the row's name fans out; they do not.
    map[{"default", "u"}] = user_fanout();
    map[{"default", "NEW"}] = user_fanout();
    // source_ref receives nothing but the source, so the map reaches it through this scope. The
    // scope has to stay alive for as long as the references below are written.
    context::FanoutScope scope(map);

    struct Case {
        ir::IrSource source;
        const char* ref;
    };
    // The module "default" becomes the schema "public", and the match is case-sensitive: "Default"
    // stays as it is. A type name without "::" serves as its own schema. Quotes inside a name are
    // doubled, and a leading "@" has no special meaning for a table.
    const Case cases[] = {
        {cte_source("", "default::User", "t0"), "\"\""},
        {cte_source("u", "default::User", "t0"), "\"u\""},
        {cte_source("we\"ird", "default::User", "t0"), "\"we\"\"ird\""},
        {row_source("NEW", "default::User", "t0"), "(SELECT (NEW).*)"},
        {source("default::User", "@rows", "t0"), "\"public\".\"@rows\""},
        {source("default::User", "@ct", "t0"), "\"public\".\"@ct\""},
        {source("shop::Product", "Product", "t0"), "\"shop\".\"Product\""},
        {source("Default::Thing", "Thing", "t0"), "\"Default\".\"Thing\""},
        {source("Bare", "Bare", "t0"), "\"Bare\".\"Bare\""},
        {source("default::User", "User", "t0"),
         "(\n    SELECT 'default::User'::text AS \"__type__\", \"id\", \"name\" FROM \"public\".\"User\"\n    UNION "
         "ALL\n    SELECT 'default::Admin'::text AS \"__type__\", \"id\", \"name\" FROM \"public\".\"Admin\"\n)"},
    };
    for (const auto& c : cases) EXPECT_EQ(source_ref(c.source), c.ref) << c.ref;

    // A CTE's rows fan out only by a fan-out of their own.
    auto own = cte_source("u", "default::User", "t0");
    own.poly = ir::IrPolyFanout{{implementor("default::Admin", "Admin", "default")}, {"id"}};
    // source_fanout returns a pointer that is null when a source has no fan-out. The second CTE
    // gets null although the map holds an entry under its name. Even with a fan-out of its own,
    // the CTE is still written by name.
    EXPECT_EQ(source_fanout(own)->implementors.size(), 1u);
    EXPECT_EQ(source_fanout(cte_source("u", "default::User", "t0")), nullptr);
    EXPECT_EQ(source_ref(own), "\"u\"");

    // A source's own fan-out is used without looking at the map.
    auto plain = source("default::Post", "Post", "t1");
    plain.poly = own.poly;
    EXPECT_EQ(source_ref(plain),
              "(\n    SELECT 'default::Admin'::text AS \"__type__\", \"id\" FROM \"public\".\"Admin\"\n)");

    EXPECT_EQ(target_ref(cte_source("u", "default::User", "t0")), "\"u\"");
    // This type has an entry in the active map, yet the target is the plain table: a union in
    // parentheses could not be the target of a write.
    EXPECT_EQ(target_ref(source("default::User", "User", "t0")), "\"public\".\"User\"");
    // A row is no place to write.
    EXPECT_THROW(target_ref(row_source("NEW", "default::User", "t0")), error::InternalError);
}

// The map ties the CTE "w" to the loop alias "_for_x". The reference then becomes a subquery that
// keeps the rows whose "_outer__w" equals the loop's current "v"; without it each pass would see
// the rows of all passes.
TEST(SourceRef, CorrelatedCteKeepsTheCurrentLoopRow) {
    context::CorrelatedMap map{{"w", "_for_x"}};
    context::CorrelatedScope scope(map);
    EXPECT_EQ(source_ref(cte_source("w", "default::User", "t0")),
              "(SELECT * FROM \"w\" WHERE \"w\".\"_outer__w\" = \"_for_x\".\"v\")");
}

// The apostrophe is doubled only in the type name, which is a string literal; the table name is a
// separate argument. Both functions return bare arms without surrounding parentheses, and a single
// arm needs no UNION ALL.
TEST(Fanout, TypeNamesWithQuotesAndArmsWithoutColumns) {
    const std::vector<ir::IrPolyImplementor> odd = {implementor("default::O'Brien", "OBrien", "default")};
    EXPECT_EQ(emit_poly_union(odd, {"id"}),
              "    SELECT 'default::O''Brien'::text AS \"__type__\", \"id\" FROM \"public\".\"OBrien\"");
    EXPECT_EQ(emit_poly_union_type_only(odd),
              "    SELECT 'default::O''Brien'::text AS \"__type__\" FROM \"public\".\"OBrien\"");
    EXPECT_EQ(source_type_disc(source("default::O'Brien", "OBrien", "t0")), "'default::O''Brien'::text");
}

TEST(Fanout, UnionOfBoundRowSources) {
    IrSelect s = users({scalar("name", "name", "text")});
    // The second row's alias "t1" and its pointers do not reach the SQL. The union is read under
    // the first row's alias, and the record and shape type come from the first row as well.
    s.rows.push_back(ir::IrRowSource::Bound{source("shop::Product", "Product", "t1"), {scalar("name", "name", "text")}});
    // These columns are what bring "__type__" into the arms. The User arm already is a union that
    // has the column, so it is selected by name there, while the Product arm adds its type as a
    // constant.
    s.poly_columns = {"id", "name"};
    // The expected SQL ends at LIMIT 5 without a lock, as PostgreSQL does not allow row locks on
    // the result of a UNION.
    s.lock = ir::IrLockClause{};
    s.limit = int64(5);
    auto out = output(IrStmt(s));
    out.subtype_fanouts = std::make_shared<const ir::FanoutMap>(ir::FanoutMap{{{"default", "User"}, user_fanout()}});
    const auto written = emit(out);
    EXPECT_EQ(written.sql,
              "SELECT (\n    \"t0\".\"__type__\",\n    \"t0\".\"name\"::text\n) AS result\nFROM (\n    SELECT "
              "\"__type__\", \"id\", \"name\" FROM (\n    SELECT 'default::User'::text AS \"__type__\", \"id\", \"name\" "
              "FROM \"public\".\"User\"\n    UNION ALL\n    SELECT 'default::Admin'::text AS \"__type__\", \"id\", "
              "\"name\" FROM \"public\".\"Admin\"\n)\n    UNION ALL\n    SELECT 'shop::Product'::text AS \"__type__\", "
              "\"id\", \"name\" FROM \"shop\".\"Product\"\n) AS \"t0\"\nLIMIT 5");
    EXPECT_EQ(written.shape.get_if<ShapeNode::Object>()->type_name, "default::User");

    // Without columns the arms become SELECT *, which matches them by position, and the type slot
    // falls back to the first row's constant. This call also has no fan-out map, so User is read
    // as a plain table.
    s.poly_columns.clear();
    s.distinct = true;
    EXPECT_EQ(emit_stmt(s).sql,
              "SELECT DISTINCT (\n    'default::User'::text,\n    \"t0\".\"name\"::text\n) AS result\nFROM (\n    "
              "SELECT * FROM \"public\".\"User\"\n    UNION ALL\n    SELECT * FROM \"shop\".\"Product\"\n) AS "
              "\"t0\"\nLIMIT 5");
}

TEST(Fanout, EveryRowOfAUnionMustBeBound) {
    IrSelect s = users({});
    // A free scalar row has no source to select from, so it cannot be an arm of the union. Callers
    // must have ruled it out beforehand.
    s.rows.emplace_back(ir::IrFreeExpr::Scalar{int64(1)});
    const std::string expected = "internal error: entered unreachable code: caller checked every row is bound";
    try {
        bound_union_from_clause(s.rows, {"id"});
        ADD_FAILURE() << "no error";
    } catch (const error::InternalError& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    // The swap puts the unbound row first, which is the one the select takes its alias and shape
    // from. The error must be the same there.
    std::swap(s.rows[0], s.rows[1]);
    try {
        emit_bound_union_select(s, s.rows);
        ADD_FAILURE() << "no error";
    } catch (const error::InternalError& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

// Both "t0" and "t1" read a type that fans out, so the discriminator is the alias's own "__type__"
// column. "t9" names no source of the path, and the third argument is used as a constant type
// instead.
TEST(Fanout, ResultTypeOfAPathAlias) {
    auto path = path_select(source("default::User", "User", "t0"),
                            {single_step("t0", "best_friend_id", source("default::User", "User", "t1"))},
                            object_result("t1", "default::User", {}));
    ir::FanoutMap map;
    map[{"default", "User"}] = user_fanout();
    context::FanoutScope scope(map);
    EXPECT_EQ(result_type_disc(path, "t0", "default::X"), "\"t0\".\"__type__\"");
    EXPECT_EQ(result_type_disc(path, "t1", "default::X"), "\"t1\".\"__type__\"");
    EXPECT_EQ(result_type_disc(path, "t9", "default::X"), "'default::X'::text");
}

}  // namespace
}  // namespace zorva::sql
