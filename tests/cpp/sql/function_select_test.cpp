// Function selects, scalar unions and function bodies: statements reduced to one
// value column or one object record per row.
#include <gtest/gtest.h>

#include <string>

#include "core/ir/build.hpp"
#include "core/sql/context.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/fn_body.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrStmt;

// Selects the rows of one call, with only the shape left open. Module `default` comes out as
// schema "public" and param(0) as $1, so parameters count from 0 here and from 1 in the text.
// Filter, order, paging and distinct start unset; the tests add what they examine.
ir::IrFunctionSelect users_named(std::vector<ir::IrShapePointer> shape) {
    ir::IrFunctionSelect f;
    f.fn_module = "default";
    f.fn_name = "users_named";
    f.fn_args = {param(0)};
    f.alias = "t0";
    f.type_name = "default::User";
    f.shape = std::move(shape);
    return f;
}

// Takes the whole-statement path, so the expected texts carry a result column with a matching
// record shape. Step and body texts come from emit_dml_as_cte_source and emit_fn_body instead.
SqlOutput emit_function_stmt(IrStmt stmt) { return emit(output(std::move(stmt))); }

TEST(FunctionSelect, ObjectsOfASetReturningFunction) {
    auto f = users_named({implicit_id(), scalar("email", "email", "text")});
    f.filter = bin(col("t0", "age", "int8"), ir::BinOpKind::Gt, int64(1));
    f.order_by = {sort(col("t0", "email", "text"))};
    f.offset = int64(1);
    f.limit = int64(2);
    const auto out = emit_function_stmt(IrStmt(f));
    // Record fields and shape pointers must agree slot by slot, since the record's fields have no
    // names: type name 0, id 1, email 2. A sort without a direction is written ASC NULLS LAST, and
    // integer literals go into the text itself, not into parameters.
    EXPECT_EQ(out.sql,
              "SELECT (\n    'default::User'::text,\n    \"t0\".\"id\"::uuid,\n    \"t0\".\"email\"::text\n) AS result\n"
              "FROM \"public\".\"users_named\"($1) AS \"t0\"\nWHERE (\"t0\".\"age\" > 1)\nORDER BY \"t0\".\"email\" ASC "
              "NULLS LAST\nOFFSET 1\nLIMIT 2");
    EXPECT_EQ(shape_text(out.shape),
              "Object { name: \"\", type_name: Some(\"default::User\"), position: 0, cardinality: Many, pointers: [Scalar "
              "{ name: \"__type__\", position: 0 }, Scalar { name: \"id\", position: 1 }, Scalar { name: \"email\", "
              "position: 2 }], has_implicit_id: true }");
    EXPECT_FALSE(out.inference_plan.has_value());
}

TEST(FunctionSelect, DistinctPolymorphicAndEmptyShapes) {
    auto f = users_named({scalar("email", "email", "text")});
    f.distinct = true;
    // Makes the first slot read the row's own "__type__" column. The fixed literal 'default::User'
    // used otherwise would be wrong for rows of a subtype.
    f.polymorphic = true;
    f.fn_module = "shop";
    f.fn_args = {str("a"), int64(2)};
    // The fan-out the compiler records is not this form's business.
    f.poly_implementors = {implementor("default::Admin", "Admin", "default")};
    f.poly_columns = {"email"};
    EXPECT_EQ(emit_function_stmt(IrStmt(f)).sql,
              "SELECT DISTINCT (\n    \"t0\".\"__type__\",\n    \"t0\".\"email\"::text\n) AS result\nFROM "
              "\"shop\".\"users_named\"('a', 2) AS \"t0\"");

    // Only the type name: a record of one field, which needs ROW.
    const auto bare = emit_function_stmt(IrStmt(users_named({})));
    // PostgreSQL reads a bracketed single expression as that plain value, so without ROW this
    // would be a text and not a record with a slot 0.
    EXPECT_EQ(bare.sql, "SELECT ROW(\n    'default::User'::text\n) AS result\nFROM \"public\".\"users_named\"($1) AS \"t0\"");
    EXPECT_EQ(shape_text(bare.shape),
              "Object { name: \"\", type_name: Some(\"default::User\"), position: 0, cardinality: Many, pointers: [Scalar "
              "{ name: \"__type__\", position: 0 }], has_implicit_id: false }");
}

TEST(FunctionSelect, AsAStepAndInTheStatementsWithList) {
    auto f = users_named({scalar("email", "email", "text")});
    f.distinct = true;
    f.limit = int64(3);
    // A step passes whole rows on: `*` takes every column, with the type name in front as
    // "__type__", so a reader can choose columns later. Neither the shape nor distinct shows in
    // this text; the limit does.
    EXPECT_EQ(emit_dml_as_cte_source(IrStmt(f)),
              "    SELECT 'default::User'::text AS \"__type__\", * FROM \"public\".\"users_named\"($1) AS \"t0\"\nLIMIT 3");

    auto reader = output(IrStmt(users_named({})));
    reader.ctes.push_back(cte("u", IrStmt(f), ir::RowKind::objects_of("default::User")));
    EXPECT_TRUE(emit(reader).sql.starts_with("WITH\n\"u\" AS (\n    SELECT 'default::User'::text AS \"__type__\", * FROM "
                                             "\"public\".\"users_named\"($1) AS \"t0\"\nLIMIT 3\n)\nSELECT ROW(\n"));
}

TEST(ScalarUnion, PartsNamedInListOrder) {
    IrStmt::ScalarUnion u{{IrStmt(scalar_select(int64(1))), IrStmt(scalar_select(int64(2))), IrStmt(scalar_select(int64(3)))}};
    const auto out = emit_function_stmt(IrStmt(u));
    // Each part yields a record and a bare v. The wrapper keeps only "v", so the parts line up in
    // one column, and the outer select builds the record again. Aliases count from 0, UNION ALL
    // keeps duplicates, and the last WHERE drops null values.
    EXPECT_EQ(out.sql,
              "SELECT ROW(v) AS result, v FROM (\nSELECT \"v\" FROM (\nSELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS "
              "_scalar\n) AS \"_u0\"\nUNION ALL\nSELECT \"v\" FROM (\nSELECT ROW(v) AS result, v FROM (SELECT 2 AS v) AS "
              "_scalar\n) AS \"_u1\"\nUNION ALL\nSELECT \"v\" FROM (\nSELECT ROW(v) AS result, v FROM (SELECT 3 AS v) AS "
              "_scalar\n) AS \"_u2\"\n) AS _scalar\nWHERE v IS DISTINCT FROM NULL");
    EXPECT_EQ(shape_text(out.shape), "Scalar { name: \"\", position: 0 }");
    EXPECT_FALSE(out.inference_plan.has_value());

    const IrStmt one(IrStmt::ScalarUnion{{IrStmt(scalar_select(int64(1)))}});
    const auto single = emit_function_stmt(one).sql;
    EXPECT_EQ(single.find("UNION ALL"), std::string::npos);
    // A list of one still gets the wrapper and its _u0 alias; only the UNION ALL is gone.
    EXPECT_NE(single.find(") AS \"_u0\"\n) AS _scalar"), std::string::npos);

    // As a step: the same select, indented.
    EXPECT_EQ(emit_dml_as_cte_source(one), "    " + single);
}

TEST(FunctionBody, ABareExpressionWithAndWithoutBindings) {
    auto body = output(IrStmt(scalar_select(bin(fn_param("n", "int8"), ir::BinOpKind::Add, int64(1)))));
    // A body returns the value itself, without the ROW(v) record of a statement. The named
    // parameter is written by position, as $1.
    EXPECT_EQ(emit_fn_body(body), "SELECT ($1 + 1)");

    body.ctes.push_back(cte("x", IrStmt(scalar_select(int64(41))), ir::RowKind::values_of("int64")));
    body.stmt = IrStmt(scalar_select(bin(cte_ref("x", true), ir::BinOpKind::Add, fn_param("n", "int8"))));
    // Globals reach a function as an argument: no global steps, ever.
    body.global_ctes.push_back(ir::IrGlobalCte::Param{"__global__default::g", "default::g", "int8", 0});
    // The step keeps its usual two columns, and the body reads "v" from it through a scalar
    // sub-select. With $1 = 1 the result is 41 + 1 = 42.
    EXPECT_EQ(emit_fn_body(body),
              "WITH\n\"x\" AS (\nSELECT ROW(v) AS result, v FROM (SELECT 41 AS v) AS _scalar\n)\nSELECT ((SELECT \"v\" FROM "
              "\"x\") + $1)");
}

TEST(FunctionBody, ASelectOverATypeIsItsStepText) {
    auto users = select(source("default::User", "User", "t0"), {scalar("email", "email", "text")},
                        eq(col("t0", "name", "text"), fn_param("n", "text")));
    // Objects leave a body as whole rows, so the shape's email is not singled out.
    EXPECT_EQ(emit_fn_body(output(IrStmt(users))),
              "    SELECT * FROM \"public\".\"User\" AS \"t0\"\nWHERE (\"t0\".\"name\" = $1)");

    // A body with bindings is never merged into a WITH list the body starts with.
    auto with_binding = output(IrStmt(select(cte_source("u", "default::User", "t1"), {})));
    with_binding.ctes.push_back(cte("u", IrStmt(users), ir::RowKind::objects_of("default::User")));
    // $1 keeps its number inside the step, because steps and body share the function's one
    // argument list.
    EXPECT_EQ(emit_fn_body(with_binding),
              "WITH\n\"u\" AS (\n    SELECT * FROM \"public\".\"User\" AS \"t0\"\nWHERE (\"t0\".\"name\" = $1)\n)\n    "
              "SELECT * FROM \"u\" AS \"t1\"");
}

TEST(FunctionBody, InstallsTheBodysFanoutsForTheCallOnly) {
    ir::FanoutMap fanouts;
    fanouts[{"default", "User"}] = ir::IrPolyFanout{
        {implementor("default::User", "User", "default"), implementor("default::Admin", "Admin", "default")}, {"id"}};
    auto body = output(IrStmt(select(source("default::User", "User", "t0"), {})));
    body.subtype_fanouts = std::make_shared<const ir::FanoutMap>(fanouts);
    const auto text = emit_fn_body(body);
    // The select names only User, so Admin can come only from the map attached to the body.
    EXPECT_NE(text.find("'default::Admin'::text AS \"__type__\""), std::string::npos) << text;
    // The lookup must find nothing after the call: an entry left installed would widen later
    // selects over the same type.
    EXPECT_EQ(source_fanout(source("default::User", "User", "t0")), nullptr);
}

}  // namespace
}  // namespace zorva::sql
