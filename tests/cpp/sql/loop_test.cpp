// For loops: sources, rows steps, the top-level forms, loops that write as WITH
// steps, and the invariants of bodies the compiler never lets through.
#include <gtest/gtest.h>

#include <string>

#include "common/result_shape.hpp"
#include "core/ir/build.hpp"
#include "core/ir/debug.hpp"
#include "core/ir/per_iteration_insert.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/for_dml.hpp"
#include "core/sql/for_loop.hpp"
#include "core/sql/with_list.hpp"
#include "internal_error_message.hpp"
#include "step_names.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrStmt;
using testing::message_of;

// The alias is part of what the tests check: conditions such as col("t0", "n", "int8") name it as
// text, so a statement and its conditions must agree on it. Written tables keep the default t0,
// and the notes read or made beside them pass t1, t3 or t9.
ir::IrSource note(std::string alias = "t0") { return source("default::Note", "Note", std::move(alias)); }

// Fixes the link and its "source" and "target" columns, so a test chooses only where the linked
// ids come from: a named step, a step with link properties, or a select.
ir::IrMultiLinkMutation refs(ir::IrMultiLinkValues values) {
    return {"Note.refs", "default", "source", "target", std::move(values), false};
}

// The only column assigned is "n". Passing for_var ties the row to the loop, so the insert has to
// read from the loop's step.
ir::IrInsert note_with_n(ir::IrExpr n) { return insert(note(), {{"n", std::move(n)}}); }

// The refusal tests compare whole messages, not fragments, so a change to this wording fails all
// of them at once.
const std::string kPrefix = "internal error: entered unreachable code: ";

// A source is written in two ways from one call: first is an item for a FROM clause, second is a
// step for a WITH list. Both name the value column "v", which is the name a loop variable is later
// read by.
TEST(ForLoop, Sources) {
    auto values = ir::IrForIterator::Values{{int64(1), int64(2), int64(3)}, "int8"};
    auto [from, definition] = emit_for_iterator(values, "_for_x");
    EXPECT_EQ(from, "(VALUES (1::int8), (2::int8), (3::int8)) AS \"_for_x\"(\"v\")");
    EXPECT_EQ(definition, "\"_for_x\"(\"v\") AS (VALUES (1::int8), (2::int8), (3::int8))");

    // An object source is wrapped in one more select, because the loop variable stands for the
    // object's id: "id" is renamed to v and the other columns are dropped.
    auto objects = ir::IrForIterator::Query{IrStmt(select(note("t1"), {})), false};
    EXPECT_EQ(emit_for_iterator(objects, "_for_n").second,
              "\"_for_n\" AS (\n    SELECT \"id\" AS v FROM (\n    SELECT * FROM \"public\".\"Note\" AS \"t1\"\n    ) AS "
              "_src\n)");
    // The cast sits on the call itself, so the function's rows get the declared type and the name
    // v in one select.
    auto set = ir::IrForIterator::SetReturning{call("generate_series", {int64(1), int64(2)}), "int8"};
    EXPECT_EQ(emit_for_iterator(set, "_for_i").first, "(\n    SELECT generate_series(1, 2)::int8 AS v\n) AS \"_for_i\"");

    // The inner values are crossed with the outer step, and the outer value stays beside each as
    // "_outer". With two outer rows, these three values would give 2 x 3 = 6 rows, so the body can
    // be written from this one step.
    EXPECT_EQ(emit_nested_for_iterator(values, "_for_y", "_for_x"),
              "\"_for_y\" AS (\nSELECT \"_for_x\".\"v\" AS \"_outer\", \"_vals\".\"v\" AS v\nFROM \"_for_x\", (VALUES "
              "(1::int8), (2::int8), (3::int8)) AS \"_vals\"(\"v\")\n)");
    // A source with no value is still a typed source with no row.
    EXPECT_EQ(emit_for_iterator(ir::IrForIterator::Values{{}, "int8"}, "_for_x").second,
              "\"_for_x\"(\"v\") AS (SELECT NULL::int8 WHERE FALSE)");
}

// The last two arguments are the step to read from and the expression for the enclosing loop's
// value. The step only computes rows: it fixes each id before the insert, so the id can later lead
// back to the iteration that made it.
TEST(ForLoop, RowsStepCarriesTheOuterValueDecidedFromTheIr) {
    // x is the variable of the step being read and becomes "v"; y is not, so it becomes the outer
    // expression. The body column holds text that looks just like a reference to another loop, and
    // it must come out as a plain quoted string, which a search and replace over finished SQL
    // would spoil.
    auto ins = insert(note(), {{"n", for_var("y")}, {"m", for_var("x")}, {"body", str("\"_for_y\".\"v\"")}});
    EXPECT_EQ(emit_iteration_rows_cte(ins, "w__rows", "_for_x", "\"_for_x\".\"_outer\""),
              "\"w__rows\" AS (\nSELECT uuidv7() AS \"id\", \"_for_x\".\"_outer\" AS \"_outer\", \"_for_x\".\"_outer\" "
              "AS \"n\", \"_for_x\".\"v\" AS \"m\", '\"_for_y\".\"v\"' AS \"body\"\nFROM \"_for_x\"\n)");
    // The id expression opens the select list and the guard closes the step as a WHERE, so
    // checking the start and the end is enough; the columns between them are compared in full
    // above.
    ins.id_default_sql = "gen_random_uuid()";
    ins.guard = boolean(true);
    EXPECT_TRUE(emit_iteration_rows_cte(ins, "r", "_for_x", "\"_for_x\".\"v\"")
                    .starts_with("\"r\" AS (\nSELECT gen_random_uuid() AS \"id\""));
    EXPECT_TRUE(emit_iteration_rows_cte(ins, "r", "_for_x", "\"_for_x\".\"v\"").ends_with("\nWHERE TRUE\n)"));
}

// The lookup gives the insert behind a link's values only if the values name a step in the list
// and carry no link properties. Each null case below departs from the first, accepted one.
TEST(ForLoop, PerIterationInsert) {
    auto made = insert(note("t1"), {});
    made.id_default_sql = "uuidv7()";
    const std::vector<ir::IrCteDef> ctes{cte("r", IrStmt(made), ir::RowKind::objects_of("default::Note"))};
    EXPECT_NE(ir::per_iteration_insert(refs(cte_values("r")), ctes), nullptr);
    // The copy still names step r, which was accepted above, so the link property alone turns the
    // answer to null.
    auto with_props = cte_values("r");
    with_props.link_props = {{"w", int64(1)}};
    EXPECT_EQ(ir::per_iteration_insert(refs(with_props), ctes), nullptr);
    EXPECT_EQ(ir::per_iteration_insert(refs(cte_values("other")), ctes), nullptr);
    // Here the insert has no id default and the step no object row kind, so there is nothing to
    // make a new id with for each iteration.
    made.id_default_sql.reset();
    EXPECT_EQ(ir::per_iteration_insert(refs(cte_values("r")), {cte("r", IrStmt(made), ir::RowKind{})}), nullptr);
}

// With no values the body is left out altogether. The exact comparison also proves that no INSERT
// remains in the text, and the shape falls back to an unnamed scalar at position 0.
TEST(ForLoop, EmptyListsWriteNoRows) {
    auto loop = for_values("x", {}, "int8", IrStmt(note_with_n(for_var("x"))));
    auto out = emit(output(IrStmt(loop)));
    EXPECT_EQ(out.sql, "SELECT NULL AS result WHERE FALSE");
    EXPECT_EQ(shape_text(out.shape), "Scalar { name: \"\", position: 0 }");
    // As a step, the empty result must still have a column called "id", since other steps select
    // that name from it; a column named result would not do.
    auto reading = for_values("x", {}, "int8", IrStmt(select(note("t1"), {})));
    EXPECT_EQ(emit_dml_as_cte_source(IrStmt(reading)), "    SELECT NULL AS \"id\" WHERE FALSE");
}

// The body stands in a lateral subquery because its WHERE reads "_for_x"."v". PostgreSQL does not
// let an ordinary subquery in FROM see the items beside it.
TEST(ForLoop, ReadBody) {
    auto loop = for_values("x", {int64(1)}, "int8", IrStmt(select(note("t1"), {}, eq(col("t1", "n", "int8"), for_var("x")))));
    auto out = emit(output(IrStmt(loop)));
    EXPECT_EQ(out.sql,
              "SELECT \"_body\".result\nFROM (VALUES (1::int8)) AS \"_for_x\"(\"v\")\nCROSS JOIN LATERAL (\n    SELECT "
              "ROW(\n        'default::Note'::text\n    ) AS result\n    FROM \"public\".\"Note\" AS \"t1\"\n    WHERE "
              "(\"t1\".\"n\" = \"_for_x\".\"v\")\n) AS \"_body\"");
    // A read loop keeps its VALUES inline in FROM and adds no step of its own, so the WITH list
    // opens directly with the statement's step b.
    auto with_ctes = output(IrStmt(loop));
    with_ctes.ctes = {cte("b", IrStmt(select(note("t3"), {})), ir::RowKind::objects_of("default::Note"))};
    EXPECT_TRUE(emit(with_ctes).sql.starts_with("WITH\n\"b\" AS (\n"));
    // As a step, the read runs per loop row in a lateral subquery.
    EXPECT_EQ(emit_dml_as_cte_source(IrStmt(loop)),
              "    SELECT \"_body\".*\n    FROM (VALUES (1::int8)) AS \"_for_x\"(\"v\")\n    CROSS JOIN LATERAL (\n      "
              "  SELECT * FROM \"public\".\"Note\" AS \"t1\"\n    WHERE (\"t1\".\"n\" = \"_for_x\".\"v\")\n    ) AS "
              "\"_body\"");
}

// An insert with nothing else to do stays one INSERT ... SELECT over the loop step, and its
// RETURNING gives the result directly. The second half shows what turns that insert into a step.
TEST(ForLoop, InsertBody) {
    auto ins = note_with_n(for_var("x"));
    ins.returning = {scalar("n", "n", "int8")};
    auto loop = for_values("x", {int64(1), int64(2)}, "int8", IrStmt(ins));
    EXPECT_EQ(emit(output(IrStmt(loop))).sql,
              "WITH \"_for_x\"(\"v\") AS (VALUES (1::int8), (2::int8))\nINSERT INTO \"public\".\"Note\" (\"n\")\nSELECT "
              "\"_for_x\".\"v\" FROM \"_for_x\"\nRETURNING (\n    'default::Note'::text,\n    \"n\"::int8\n) AS result");

    // A queue request needs the written rows as well as the final select does. The insert
    // therefore moves into the step "_for_dml__ids", which both "_eq0" and the closing select
    // read.
    ins.enqueue_vector = {{"default::Note", std::nullopt}};
    loop = for_values("x", {int64(1), int64(2)}, "int8", IrStmt(ins));
    auto out = emit(output(IrStmt(loop)));
    EXPECT_EQ(step_names(out.sql), (Names{"_for_x", "_for_dml__ids", "_eq0"}));
    EXPECT_TRUE(out.sql.ends_with("\n)\nSELECT (\n    'default::Note'::text,\n    \"n\"::int8\n) AS result\nFROM "
                                  "\"_for_dml__ids\""))
        << out.sql;
    // With no fields to return, the final select still reads the insert's step and gives a bare 1
    // for each written row.
    ins.returning.clear();
    loop = for_values("x", {int64(1)}, "int8", IrStmt(ins));
    EXPECT_TRUE(emit(output(IrStmt(loop))).sql.ends_with("\nSELECT 1\nFROM \"_for_dml__ids\""));

    // No column: the id from the type's default, as PostgreSQL has no empty list.
    auto bare = for_values("x", {int64(1)}, "int8", IrStmt(insert(note(), {})));
    EXPECT_NE(emit(output(IrStmt(bare))).sql.find("INSERT INTO \"public\".\"Note\" (\"id\")\nSELECT uuidv7() FROM "
                                                  "\"_for_x\""),
              std::string::npos);
}

// Each iteration inserts one r and one outer note, and the two must be linked to each other only.
// For the values 1 and 2 that makes 2 links; a join without the iteration's value would make 2 x 2
// = 4.
TEST(ForLoop, CorrelatedAppendLinksEachIterationsOwnRows) {
    auto inner = cte("r", IrStmt(note_with_n(for_var("x"))), ir::RowKind::objects_of("default::Note"));
    // Names the loop step whose value the rows of r must keep. This is what adds "r__rows" and the
    // "_outer__r" column below.
    inner.correlated_to = "_for_x";
    auto body = insert(note(), {});
    body.multi_link_appends = {refs(cte_values("r"))};
    auto loop = for_values("x", {int64(1), int64(2)}, "int8", IrStmt(body));
    loop.body_ctes = {inner};
    auto out = emit(output(IrStmt(loop)));
    // The order follows the reads: "r__rows" makes ids and keeps the loop value, "r__ids" inserts,
    // and "r" joins them again. The join on id is needed because the RETURNING of an INSERT cannot
    // show columns of the select that fed it.
    EXPECT_EQ(step_names(out.sql), (Names{"_for_x", "r__rows", "r__ids", "r", "_for_dml__rows", "_for_dml__ids",
                                          "_for_dml__ml_add_0"}));
    // The correlated insert shows each row with its iteration's value.
    EXPECT_NE(out.sql.find("\"r\" AS (\nSELECT \"r__ids\".*, \"r__rows\".\"_outer\" AS \"_outer__r\" FROM \"r__ids\" JOIN "
                           "\"r__rows\" ON \"r__rows\".\"id\" = \"r__ids\".\"id\"\n)"),
              std::string::npos)
        << out.sql;
    // This condition is what keeps the iterations apart: a target is linked only where its loop
    // value equals that of the source row.
    EXPECT_NE(out.sql.find("JOIN \"r\" AS \"_tgt\" ON \"_tgt\".\"_outer__r\" = \"_src\".\"_outer\""), std::string::npos);

    // Values from an ordinary select are the same for every iteration, so nothing has to be
    // matched and "_for_dml__rows" is no longer written. The steps of r stay, as body_ctes still
    // holds it.
    body.multi_link_appends = {refs(ir::IrMultiLinkValues{ir::IrMultiLinkValueSource::Select{select(note("t9"), {})}, {}})};
    loop.body = ir::Box<IrStmt>(IrStmt(body));
    EXPECT_EQ(step_names(emit(output(IrStmt(loop))).sql),
              (Names{"_for_x", "r__rows", "r__ids", "r", "_for_dml__ids", "_for_dml__ml_add_0"}));
}

// The inner check counts the loop rows that match each object. One match makes the CASE false, so
// NOT EXISTS holds and the loop rows pass through to the merge. Two loop rows of value 1 would
// both match a note with n = 1, count(*) would be 2, and the assert would run.
TEST(ForLoop, UpdateBody) {
    auto set_n = update(note(), eq(col("t0", "n", "int8"), for_var("x")), {{"body", str("y")}});
    auto loop = for_values("x", {int64(1)}, "int8", IrStmt(set_n));
    // A merge over the loop's rows, which first fail, naming the object, where two
    // iterations match one row.
    EXPECT_EQ(emit(output(IrStmt(loop))).sql,
              "WITH \"_for_x\"(\"v\") AS (VALUES (1::int8))\nMERGE INTO \"public\".\"Note\" AS \"t0\"\nUSING "
              "(SELECT * FROM \"_for_x\" WHERE NOT EXISTS (SELECT FROM \"_for_x\"\nJOIN \"public\".\"Note\" AS \"t0\" "
              "ON (\"t0\".\"n\" = \"_for_x\".\"v\")\nGROUP BY \"t0\".\"id\" HAVING CASE WHEN count(*) > 1 THEN "
              "\"_zorva\".assert(FALSE, 'object ' || \"t0\".\"id\" || ' of default::Note is updated by more than one "
              "iteration of the for loop: nothing was written') ELSE FALSE END)) AS \"_for_x\"\n"
              "ON (\"t0\".\"n\" = \"_for_x\".\"v\")\nWHEN MATCHED THEN UPDATE SET \"body\" = 'y'\n"
              "RETURNING ROW(\n    'default::Note'::text\n) AS result");

    // As with the insert, a queue request makes the write a step, here "_w", so that "_eq0" can
    // read its rows.
    set_n.enqueue_vector = {{"default::Note", std::nullopt}};
    loop.body = ir::Box<IrStmt>(IrStmt(set_n));
    EXPECT_EQ(step_names(emit(output(IrStmt(loop))).sql), (Names{"_for_x", "_w", "_eq0"}));

    // Each implementor's rows are queued for its own type's requests only.
    auto shared = set_n;
    // Each implementor is a table of its own and gets its own write step, _u0 and _u1. The one
    // request names default::Note, so only _u0 is followed by a queue step.
    shared.poly_implementors = {implementor("default::Note", "Note", "default"),
                                implementor("default::Memo", "Memo", "default")};
    loop.body = ir::Box<IrStmt>(IrStmt(shared));
    EXPECT_EQ(step_names(emit(output(IrStmt(loop))).sql), (Names{"_for_x", "_u0", "_u0_eq0", "_u1"}));
    // The new request is second in the list, yet its step is "_u1_eq0" and not "_u1_eq1": numbers
    // start again at 0 for each implementor, and the prefix keeps the names apart.
    shared.enqueue_vector.push_back({"default::Memo", "by_name"});
    loop.body = ir::Box<IrStmt>(IrStmt(shared));
    const auto both = emit(output(IrStmt(loop))).sql;
    EXPECT_EQ(step_names(both), (Names{"_for_x", "_u0", "_u0_eq0", "_u1", "_u1_eq0"}));
    EXPECT_NE(both.find("SELECT \"id\", 'default::Memo', 'Vector'::_zorva.\"IndexKind\", 'by_name'\n    FROM \"_u1\""),
              std::string::npos);

    auto made = insert(note("t1"), {{"n", for_var("x")}});
    // The id default lets this insert be made once per iteration, by the rule that
    // PerIterationInsert checks.
    made.id_default_sql = "uuidv7()";
    auto appends = update(note(), std::nullopt, {});
    // The first append links the notes that r makes, the second links the loop's own value. Both
    // belong to a single pair of updated note and iteration.
    appends.multi_link_appends = {refs(cte_values("r")), refs(ir::IrMultiLinkValues{
                                                             ir::IrMultiLinkValueSource::CteRef{"_for_x"}, {}})};
    appends.nested_ctes = {cte("r", IrStmt(made), ir::RowKind::objects_of("default::Note"))};
    loop.body = ir::Box<IrStmt>(IrStmt(appends));
    auto out = emit(output(IrStmt(loop)));
    // No step is called r. "_ids" pairs each note with each loop row and makes a fresh id for the
    // pair in "_new_0", so 3 stored notes and this one value would give 3 new ids.
    EXPECT_EQ(step_names(out.sql), (Names{"_for_x", "_ids", "_ml_ins_0", "_ml_add_0", "_ml_add_1"}));
    EXPECT_NE(out.sql.find("\"_ids\" AS (\nSELECT \"t0\".*, \"_for_x\".\"v\" AS \"_iter\", uuidv7() AS \"_new_0\" FROM "
                           "\"public\".\"Note\" AS \"t0\", \"_for_x\"\n)"),
              std::string::npos);
    // The second append takes the value from the pair itself. Reading "_for_x" again would link
    // every loop value to every note.
    EXPECT_NE(out.sql.find("SELECT \"_ids\".\"id\", \"_ids\".\"_iter\" FROM \"_ids\""), std::string::npos);

    // Nothing to write: the rows some iteration matches, never an empty SET list.
    loop.body = ir::Box<IrStmt>(IrStmt(update(note(), eq(col("t0", "n", "int8"), for_var("x")), {})));
    // EXISTS keeps a note once however many loop rows match it, where a join would repeat it.
    EXPECT_NE(emit(output(IrStmt(loop))).sql.find("\"_w\" AS (\nSELECT \"t0\".* FROM \"public\".\"Note\" AS \"t0\"\nWHERE "
                                                  "EXISTS (SELECT 1 FROM \"_for_x\"\nWHERE (\"t0\".\"n\" = "
                                                  "\"_for_x\".\"v\"))\n)"),
              std::string::npos);
}

TEST(ForLoop, LoopsBoundByWith) {
    auto loop = for_values("x", {int64(1)}, "int8", IrStmt(note_with_n(for_var("x"))));
    // joined_steps gives only the list, so the keyword is put in front to make the text a
    // statement that step_names can read. The binding's own name comes last, after the steps it
    // depends on.
    EXPECT_EQ(step_names("WITH\n" + joined_steps(emit_user_cte_parts({cte("w", IrStmt(loop), ir::RowKind::objects_of("default::Note"))}))),
              (Names{"_for_x", "w__ids", "w"}));

    auto inner = cte("r", IrStmt(note_with_n(for_var("x"))), ir::RowKind::objects_of("default::Note"));
    inner.correlated_to = "_for_x";
    auto body = insert(note(), {});
    body.multi_link_appends = {refs(cte_values("r"))};
    loop.body = ir::Box<IrStmt>(IrStmt(body));
    loop.body_ctes = {inner};
    // Eight elements for the eight names below: each element holds exactly one step, which the
    // checks by index further down rely on.
    EXPECT_EQ(emit_for_dml_ctes_within(loop, "w", std::nullopt).size(), 8U);
    EXPECT_EQ(step_names("WITH\n" + joined_steps(emit_for_dml_ctes_within(loop, "w", std::nullopt))),
              (Names{"_for_x", "r__rows", "r__ids", "r", "w__rows", "w__ids", "w__ml_add_0", "w"}));

    auto shared = update(source("default::Named", "Named", "t0"), std::nullopt, {{"name", str("z")}});
    shared.poly_implementors = {implementor("default::Note", "Note", "default"),
                                implementor("default::Memo", "Memo", "default")};
    // The union can offer only columns named here, beside "__type__", so that both branches have
    // the same list.
    shared.poly_columns = {"id"};
    auto updating = for_values("x", {int64(1)}, "int8", IrStmt(shared));
    const auto steps = emit_for_dml_ctes_within(updating, "w", std::nullopt);
    EXPECT_EQ(step_names("WITH\n" + joined_steps(steps)), (Names{"_for_x", "w__ids__u0", "w__ids__u1", "w__ids", "w"}));
    // Index 3 follows the loop source and the two implementor writes. The union adds the type name
    // to each branch, because an id alone no longer tells which table it came from.
    EXPECT_EQ(steps[3], "\"w__ids\" AS (\nSELECT 'default::Note'::text AS \"__type__\", \"id\" FROM "
                        "\"w__ids__u0\"\nUNION ALL\nSELECT 'default::Memo'::text AS \"__type__\", \"id\" FROM "
                        "\"w__ids__u1\"\n)");

    // A loop nested in a loop pairs each inner value with its outer one.
    auto nested = for_values("x", {int64(1)}, "int8",
                             IrStmt(for_values("y", {int64(2)}, "int8", IrStmt(note_with_n(for_var("y"))))));
    const auto chain = emit_for_dml_ctes_within(nested, "w", std::nullopt);
    EXPECT_EQ(step_names("WITH\n" + joined_steps(chain)), (Names{"_for_x", "_for_y", "w__ids", "w"}));
    // Its rows carry the outer value: no join back to the outer rows, which would
    // take each row once per outer iteration of the same value.
    EXPECT_NE(chain[2].find("FROM \"_for_y\"\nRETURNING"), std::string::npos) << chain[2];
    // If the outer loop had the value 1 twice, "_for_y" would hold two rows, and joining them back
    // on that value would give 4 rows in place of 2.
    EXPECT_EQ(chain[2].find("JOIN"), std::string::npos) << chain[2];

    // A binding in another loop's body reads the enclosing value it carries.
    auto within = for_values("y", {int64(2)}, "int8", IrStmt(note_with_n(for_var("x"))));
    // The third argument names the enclosing loop's step. It was empty in the calls above, and
    // giving it adds the "w__rows" step, since w must now show which outer iteration each row
    // belongs to.
    const auto carried = emit_for_dml_ctes_within(within, "w", std::string("_for_x"));
    EXPECT_EQ(step_names("WITH\n" + joined_steps(carried)), (Names{"_for_y", "w__rows", "w__ids", "w"}));
    EXPECT_NE(carried[1].find("\"_for_y\".\"_outer\" AS \"n\""), std::string::npos) << carried[1];
    // The column's suffix is the binding's name, as in "_outer__r" earlier, so two bindings joined
    // in one query do not offer the same column name.
    EXPECT_EQ(carried[3], "\"w\" AS (\nSELECT \"w__ids\".*, \"w__rows\".\"_outer\" AS \"_outer__w\" FROM \"w__ids\" JOIN "
                          "\"w__rows\" ON \"w__rows\".\"id\" = \"w__ids\".\"id\"\n)");

    // At the top level the chain is named "_for_dml" and read by the final select.
    auto top = emit(output(IrStmt(nested)));
    EXPECT_EQ(step_names(top.sql), (Names{"_for_x", "_for_y", "_for_dml__ids", "_for_dml"}));
    EXPECT_TRUE(top.sql.ends_with("\nSELECT 1\nFROM \"_for_dml\""));
}

// Two entry points meet the same delete body and each refuses it in its own words. The messages
// end with the body's debug text, so the expected text is built from an equal delete and not
// spelled out.
TEST(ForLoop, BodiesTheCompilerRefuses) {
    auto deleting = for_values("x", {int64(1)}, "int8", IrStmt(delete_(note(), std::nullopt)));
    EXPECT_EQ(message_of([&] { emit(output(IrStmt(deleting))); }),
              kPrefix + "for-loop body should have been rejected at compile time: " +
                  ir::debug_text(IrStmt(delete_(note(), std::nullopt))));
    EXPECT_EQ(message_of([&] { emit_for_dml_ctes_within(deleting, "w", std::nullopt); }),
              kPrefix + "for-loop body is not a mutation: " + ir::debug_text(IrStmt(delete_(note(), std::nullopt))));
    // Kept in a variable because the message must show the innermost body, the select, and not the
    // loop around it.
    auto select_body = IrStmt(select(note("t1"), {}));
    auto nested = for_values("x", {int64(1)}, "int8", IrStmt(for_values("y", {int64(2)}, "int8", select_body)));
    EXPECT_EQ(message_of([&] { emit(output(IrStmt(nested))); }),
              kPrefix + "a nested for-loop's own body is an insert: " + ir::debug_text(select_body));
}

}  // namespace
}  // namespace zorva::sql
