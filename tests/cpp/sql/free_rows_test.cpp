// Selects of rows from no table.
#include <gtest/gtest.h>

#include <string>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/free_rows.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using F = ir::IrFreeExpr;

// Emits the select as a complete statement, so a test can check the SQL text and the result shape
// that goes with it.
SqlOutput written(ir::IrSelect s) { return emit(output(ir::IrStmt(std::move(s)))); }

// Turns each expression into one row source, in order, and leaves filter, order, limit and
// distinct at their defaults for the test to set.
ir::IrSelect rows_of(std::vector<F> rows) {
    ir::IrSelect s;
    for (auto& r : rows) s.rows.emplace_back(std::move(r));
    return s;
}

// The type is given as its quoted SQL name and reappears unquoted in shapes, as public::Color.
ir::IrExpr color(const char* v) { return enum_lit("\"public\".\"Color\"", v); }

// Without rows, the filter and limit are dropped from the output. WHERE FALSE returns nothing but
// still leaves one result column, which is why the shape is a scalar.
TEST(FreeRows, NoRowsAtAll) {
    ir::IrSelect s;
    s.filter = boolean(true);
    s.limit = int64(1);
    const auto out = written(s);
    EXPECT_EQ(out.sql, "SELECT NULL AS result WHERE FALSE");
    EXPECT_EQ(shape_text(out.shape), "Scalar { name: \"\", position: 0 }");
}

TEST(FreeRows, OneRowOfEachKind) {
    struct Case {
        F row;
        std::string sql;
        std::string shape;
    };
    // The alias shows which form was chosen: _scalar wraps the value in ROW, _raw returns jsonb
    // and arrays as they are, and _obj serves objects. Enums are cast to text inside the result,
    // while the extra v or named column keeps the enum type. A one-element tuple needs the ROW
    // keyword because (1) in SQL is just the number 1. OFFSET 0 keeps Postgres from flattening the
    // object subquery.
    const std::vector<Case> cases = {
        {F::Scalar{int64(1)}, "SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar",
         "Scalar { name: \"\", position: 0 }"},
        {F::Scalar{color("Red")}, "SELECT ROW(v::text) AS result, v FROM (SELECT 'Red'::\"public\".\"Color\" AS v) AS _scalar",
         "Enum { name: \"\", position: 0, enum_type: \"public::Color\" }"},
        {F::Scalar{cast(str("x"), "jsonb")}, "SELECT v AS result, v FROM (SELECT to_jsonb('x'::text) AS v) AS _raw",
         "JsonScalar"},
        {F::Scalar{array({int64(1)})}, "SELECT v AS result, v FROM (SELECT ARRAY[1]::int8[] AS v) AS _raw", "RawScalar"},
        {F::Scalar{object_subquery(select(source("default::User", "User", "t0"), {}))},
         "SELECT v AS result, v FROM (SELECT (SELECT ROW(\n        'default::User'::text\n    )\n    FROM "
         "\"public\".\"User\" AS \"t0\") AS v OFFSET 0) AS _obj",
         "Object { name: \"\", type_name: Some(\"default::User\"), position: 0, cardinality: Optional, pointers: "
         "[Scalar { name: \"__type__\", position: 0 }], has_implicit_id: false }"},
        {F::FreeObject{{{"a", int64(1)}, {"b", color("Red")}}},
         "SELECT ROW(\"_f0\", \"_f1\"::text) AS result, \"_f0\" AS \"a\", \"_f1\" AS \"b\" FROM (SELECT 1 AS \"_f0\", "
         "'Red'::\"public\".\"Color\" AS \"_f1\") AS _obj",
         "Object { name: \"\", type_name: None, position: 0, cardinality: Many, pointers: [Scalar { name: \"a\", "
         "position: 0 }, Enum { name: \"b\", position: 1, enum_type: \"public::Color\" }], has_implicit_id: false }"},
        {F::FreeObject{}, "SELECT ROW() AS result FROM (SELECT) AS _obj",
         "Object { name: \"\", type_name: None, position: 0, cardinality: Many, pointers: [], has_implicit_id: false }"},
        {F::NamedTupleRow{{{"a", int64(1)}, {"b", col("t", "cs", "\"public\".\"Color\"[]")}}},
         "SELECT (1, \"t\".\"cs\"::text[]) AS result",
         "Tuple { name: \"\", position: 0, elements: [Scalar { name: \"a\", position: 0 }, Array { name: \"b\", "
         "position: 1, element: Enum { name: \"\", position: 0, enum_type: \"public::Color\" } }], names: "
         "Some([\"a\", \"b\"]), type_name: None }"},
        {F::Tuple{{int64(1)}}, "SELECT ROW(1) AS result",
         "Tuple { name: \"\", position: 0, elements: [Scalar { name: \"\", position: 0 }], names: None, type_name: None }"},
        {F::Tuple{{int64(1), color("Red")}}, "SELECT (1, 'Red'::\"public\".\"Color\"::text) AS result",
         "Tuple { name: \"\", position: 0, elements: [Scalar { name: \"\", position: 0 }, Enum { name: \"\", position: "
         "1, enum_type: \"public::Color\" }], names: None, type_name: None }"},
        {F::Tuple{}, "SELECT ROW() AS result",
         "Tuple { name: \"\", position: 0, elements: [], names: None, type_name: None }"},
        {F::CtePassthrough{"w\"x"}, "SELECT \"result\" FROM \"w\"\"x\"", "Scalar { name: \"\", position: 0 }"},
    };
    for (const auto& c : cases) {
        const auto out = written(rows_of({c.row}));
        // The shape check below prints the SQL on a mismatch, since several cases share a shape
        // and would otherwise be hard to tell apart.
        EXPECT_EQ(out.sql, c.sql);
        EXPECT_EQ(shape_text(out.shape), c.shape) << c.sql;
    }
}

// With two rows, each branch of the union gains its own null check, which a lone scalar row does
// not have.
TEST(FreeRows, UnionsDistinctFilterOrderAndLimit) {
    auto s = rows_of({F::Scalar{int64(1)}, F::Scalar{int64(2)}});
    // The select is passed by value, so s stays intact and can be extended for the second check.
    EXPECT_EQ(written(s).sql,
              "SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar WHERE v IS NOT NULL\nUNION ALL\nSELECT ROW(v) "
              "AS result, v FROM (SELECT 2 AS v) AS _scalar WHERE v IS NOT NULL");
    // Distinct wraps the union first, then filter, order and limit apply outside it. For the rows
    // 1 and 2, both pass v > 0, descending order puts 2 first, and the limit keeps only 2.
    s.distinct = true;
    // An empty table alias yields a bare "v", the column each branch exposes next to result so
    // that the outer clauses can refer to it.
    s.filter = bin(col("", "v", "int8"), ir::BinOpKind::Gt, int64(0));
    // NULLS LAST is spelled out because Postgres puts nulls first by default when sorting in
    // descending order.
    s.order_by = {sort(col("", "v", "int8"), ir::IrSortDir::Desc)};
    s.limit = int64(1);
    EXPECT_EQ(written(s).sql,
              "SELECT * FROM (\nSELECT DISTINCT * FROM (\nSELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar "
              "WHERE v IS NOT NULL\nUNION ALL\nSELECT ROW(v) AS result, v FROM (SELECT 2 AS v) AS _scalar WHERE v IS NOT "
              "NULL\n) AS \"_distinct\"\n) AS \"_filtered\"\nWHERE (\"v\" > 0)\nORDER BY \"v\" DESC NULLS LAST\nLIMIT 1");
}

// A lone assertion row calls its function on an ARRAY built from the inner select. assert_distinct
// and assert_exists are unnested back into rows, while assert_single is read as one value.
TEST(FreeRows, AssertionRows) {
    ir::IrArraySource::Select inner{select(source("default::User", "User", "t0"), {scalar("name", "name", "text")})};
    // The optional message becomes a second argument cast to text; with nullopt the call has just
    // the array.
    F::AssertSet with_message{"assert_distinct", ir::IrArraySource(inner), str("dup")};
    auto s = rows_of({with_message});
    s.filter = boolean(false);  // an assertion row takes no filter
    // No direction is given here, and the expected SQL shows that this means ascending with nulls
    // last.
    s.order_by = {sort(col("", "v", "text"))};
    s.offset = int64(1);
    const auto out = written(s);
    EXPECT_EQ(out.sql,
              "SELECT ROW(v) AS result FROM unnest(\"_zorva\".assert_distinct(ARRAY(SELECT \"t0\".\"name\" FROM "
              "\"public\".\"User\" AS \"t0\"), ('dup')::text)) AS _assert(v)\nORDER BY \"v\" ASC NULLS LAST\nOFFSET 1");
    EXPECT_EQ(shape_text(out.shape), "Scalar { name: \"\", position: 0 }");

    // There is no unnest here, so a null value would still produce a row; the IS NOT NULL check
    // removes it.
    EXPECT_EQ(written(rows_of({F::AssertSet{"assert_single", ir::IrArraySource(inner), std::nullopt}})).sql,
              "SELECT ROW(v) AS result FROM (SELECT \"_zorva\".assert_single(ARRAY(SELECT \"t0\".\"name\" FROM "
              "\"public\".\"User\" AS \"t0\"))) AS _assert(v) WHERE v IS NOT NULL");

    // Distinct adds a wrapping select even for a single assertion row, but without other clauses
    // there is no "_filtered" layer.
    auto plain = rows_of({F::AssertSet{"assert_exists", ir::IrArraySource(inner), std::nullopt}});
    plain.distinct = true;
    EXPECT_EQ(written(plain).sql,
              "SELECT DISTINCT * FROM (SELECT ROW(v) AS result FROM unnest(\"_zorva\".assert_exists(ARRAY(SELECT "
              "\"t0\".\"name\" FROM \"public\".\"User\" AS \"t0\"))) AS _assert(v)) AS \"_distinct\"");
}

// Selects that break the emitter's rules must raise InternalError instead of producing SQL, and
// the exact message tells which rule was hit.
TEST(FreeRows, BrokenInvariants) {
    const std::string prefix = "internal error: entered unreachable code: ";
    // Returns the error text, or a marker when nothing was thrown, so a missing error shows up as
    // an ordinary string mismatch.
    auto message = [](ir::IrSelect s) -> std::string {
        try {
            written(std::move(s));
        } catch (const error::InternalError& e) {
            return e.what();
        }
        return "(no error)";
    };
    // One free scalar followed by one row bound to a table: a select must hold only one of the two
    // kinds.
    auto mixed = rows_of({F::Scalar{int64(1)}});
    mixed.rows.emplace_back(ir::IrRowSource::Bound{source("default::User", "User", "t0"), {}});
    EXPECT_EQ(message(mixed), prefix + "mixed Bound/Free rows rejected at compile time");
    ir::IrArraySource::Select inner{select(source("default::User", "User", "t0"), {})};
    // An assertion is accepted only as the sole row. Beside a scalar it misses the early return
    // and reaches code that has no form for it.
    EXPECT_EQ(message(rows_of({F::Scalar{int64(1)}, F::AssertSet{"assert_exists", ir::IrArraySource(inner), std::nullopt}})),
              prefix + "AssertSet is handled by early return above");
}

// The cast follows the expression's type: an enum becomes text, an enum array becomes text[], and
// int4 stays untouched. A literal keeps its own enum cast and gets the text cast appended after
// it.
TEST(FreeRows, FieldCasts) {
    EXPECT_EQ(emit_free_field_expr(col("t", "c", "\"public\".\"Color\"[]")), "\"t\".\"c\"::text[]");
    EXPECT_EQ(emit_free_field_expr(col("t", "c", "\"public\".\"Color\"")), "\"t\".\"c\"::text");
    EXPECT_EQ(emit_free_field_expr(col("t", "n", "int4")), "\"t\".\"n\"");
    EXPECT_EQ(emit_free_field_expr(color("Red")), "'Red'::\"public\".\"Color\"::text");
}

}  // namespace
}  // namespace zorva::sql
