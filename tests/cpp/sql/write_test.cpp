// Inserts, updates and deletes: the row texts, conflict clauses, junction steps,
// interface fan-out and the names and order of every form's steps.
#include <gtest/gtest.h>

#include <string>

#include "core/ir/build.hpp"
#include "core/ir/link_prop_names.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/insert.hpp"
#include "core/sql/link_write.hpp"
#include "core/sql/poly_write.hpp"
#include "core/sql/with_list.hpp"
#include "internal_error_message.hpp"
#include "step_names.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrStmt;
using testing::message_of;

// Builds small IR statements by hand and compares the SQL emitted for them: whole where the text
// is short, by prefix, suffix or fragment where it is long, and by step names where order is the
// point. The tests move from pieces to wholes, from row texts and junction steps to complete
// statements passed through output and emit, and to steps bound in a WITH list. Tests share no
// state, but within one test a statement is often altered or copied after an assertion, so later
// expectations depend on earlier assignments. Nothing here runs the SQL, so whitespace and line
// breaks count as part of the expected result.
ir::IrSource write_note(std::string alias = "t0") { return source("default::Note", "Note", std::move(alias)); }

// The junction name starts with the owner's table name, which the interface test depends on when
// it swaps in "Named.refs". Tests that need link properties or a one-target link set those fields
// on the returned value.
ir::IrMultiLinkMutation refs(ir::IrMultiLinkValues values) {
    return {"Note.refs", "default", "source", "target", std::move(values), false};
}

// The default alias t5 differs from the owner's t0 because the select ends up inside a lateral
// join beside the owner row. With the same alias, the inner table would hide the owner.
ir::IrMultiLinkValues selected_notes(std::string alias = "t5") {
    return {ir::IrMultiLinkValueSource::Select{select(write_note(std::move(alias)), {})}, {}};
}

TEST(InsertRow, TheFourForms) {
    // Neither VALUES nor DEFAULT VALUES can carry a WHERE, so a guard turns the row into a SELECT
    // without a FROM: one row when the guard holds, none otherwise. With no assignments even the
    // select list is empty, which PostgreSQL accepts. Parameter index 0 prints as $1.
    auto guarded = insert(write_note(), {});
    guarded.guard = eq(int64(1), param(0));
    EXPECT_EQ(emit_insert_row_sql(guarded), "INSERT INTO \"public\".\"Note\" SELECT WHERE (1 = $1)");
    guarded.assignments = {{"body", str("x")}};
    EXPECT_EQ(emit_insert_row_sql(guarded), "INSERT INTO \"public\".\"Note\" (\"body\") SELECT 'x' WHERE (1 = $1)");

    // With no columns and no guard the text must be DEFAULT VALUES, since an empty VALUES list is
    // not valid SQL.
    EXPECT_EQ(emit_insert_row_sql(insert(write_note(), {})), "INSERT INTO \"public\".\"Note\" DEFAULT VALUES");
    EXPECT_EQ(emit_insert_row_sql(insert(write_note(), {{"body", str("x")}, {"n", int64(2)}})),
              "INSERT INTO \"public\".\"Note\" (\"body\", \"n\") VALUES ('x', 2)");

    // There are two nested steps, but the row reads only the first, so only that one enters the
    // FROM. Joining the unread step as well would repeat the row for each of its rows, or drop it
    // if it had none.
    auto nested = insert(write_note(), {{"parent_id", col("_nested_dml_0", "id", "uuid")}, {"n", int64(2)}});
    nested.nested_ctes = {cte("_nested_dml_0", IrStmt(insert(write_note("t1"), {})), ir::RowKind::objects_of("default::Note")),
                          cte("_nested_dml_1", IrStmt(insert(write_note("t2"), {})), ir::RowKind::objects_of("default::Note"))};
    EXPECT_EQ(emit_insert_row_sql(nested),
              "INSERT INTO \"public\".\"Note\" (\"parent_id\", \"n\") SELECT \"_nested_dml_0\".\"id\", 2 FROM "
              "\"_nested_dml_0\"");
}

TEST(InsertRow, ARewriteReplacesItsColumnsAssignmentAtTheEnd) {
    auto rewritten = insert(write_note(), {{"body", str("x")}, {"n", int64(1)}, {"tag", str("a")}});
    // The assignment n = 1 is dropped and n = 9 is appended, so the order changes from body, n,
    // tag to body, tag, n. Keeping both would name the column twice, which PostgreSQL rejects.
    rewritten.rewrites = {{"n", int64(9)}};
    EXPECT_EQ(emit_insert_row_sql(rewritten),
              "INSERT INTO \"public\".\"Note\" (\"body\", \"tag\", \"n\") VALUES ('x', 'a', 9)");
}

TEST(InsertRow, ALiteralThatSpellsAStepReadsNoStep) {
    // Only the IR decides which nested steps a value reads.
    auto literal = insert(write_note(), {{"body", str("\"_nested_dml_0\".\"id\"")}});
    literal.nested_ctes = {cte("_nested_dml_0", IrStmt(insert(write_note("t1"), {})), ir::RowKind::objects_of("default::Note"))};
    // Having a nested step is enough to change VALUES into SELECT, yet no FROM follows because the
    // value is only a string. Searching the emitted text for step names would wrongly add a join
    // here.
    EXPECT_EQ(emit_insert_row_sql(literal),
              "INSERT INTO \"public\".\"Note\" (\"body\") SELECT '\"_nested_dml_0\".\"id\"'");
    // The reference sits inside a call's arguments and must still be found, or the SELECT would
    // name a step missing from its FROM. Because this is a join, an empty step gives no row at
    // all, and the coalesce default of 0 never comes into play.
    auto deep = insert(write_note(), {{"n", call("coalesce", {col("_nested_dml_0", "n", "int8"), int64(0)})}});
    deep.nested_ctes = literal.nested_ctes;
    EXPECT_EQ(emit_insert_row_sql(deep), "INSERT INTO \"public\".\"Note\" (\"n\") SELECT coalesce(\"_nested_dml_0\".\"n\", "
                                         "0) FROM \"_nested_dml_0\"");
    // A step read through a sub-select of its own is no join: when it has no row,
    // the row is still written.
    auto own = insert(write_note(), {{"n", call("coalesce", {cte_ref("_nested_dml_0", true), int64(0)})}});
    own.nested_ctes = literal.nested_ctes;
    EXPECT_EQ(emit_insert_row_sql(own),
              "INSERT INTO \"public\".\"Note\" (\"n\") SELECT coalesce((SELECT \"v\" FROM \"_nested_dml_0\"), 0)");
}

TEST(InsertRow, TheFourConflictClauses) {
    // The clause is appended to the caller's string and brings its own leading space, so it can
    // directly follow the row text.
    auto conflict_text = [](ir::IrConflict c) {
        std::string sql;
        emit_conflict(sql, c);
        return sql;
    };
    EXPECT_EQ(conflict_text({}), " ON CONFLICT DO NOTHING");
    EXPECT_EQ(conflict_text({col("", "body", "text"), std::nullopt, std::nullopt}), " ON CONFLICT (\"body\") DO NOTHING");
    // A tuple target becomes one parenthesised column list. The condition given here leaves no
    // trace, as SQL takes a WHERE after the action only with DO UPDATE.
    EXPECT_EQ(conflict_text({tuple({col("", "body", "text"), col("", "n", "int8")}), std::nullopt, boolean(true)}),
              " ON CONFLICT (\"body\", \"n\") DO NOTHING");
    EXPECT_EQ(conflict_text({col("", "body", "text"), std::vector<ir::NamedIrExpr>{{"n", int64(1)}, {"tag", str("t")}},
                             std::nullopt}),
              " ON CONFLICT (\"body\") DO UPDATE SET \"n\" = 1, \"tag\" = 't'");
    EXPECT_EQ(conflict_text({std::nullopt, std::vector<ir::NamedIrExpr>{{"n", int64(1)}}, boolean(false)}),
              " ON CONFLICT DO UPDATE SET \"n\" = 1 WHERE FALSE");
}

TEST(InsertStatement, PlainAndStepForms) {
    auto plain = insert(write_note(), {{"body", str("x")}});
    // The result starts with the type name, ahead of the requested fields, so two returned fields
    // make three values. The columns stay unqualified because this insert gives its table no
    // alias.
    plain.returning = {implicit_id(), scalar("body", "body", "text")};
    EXPECT_EQ(emit(output(IrStmt(plain))).sql,
              "INSERT INTO \"public\".\"Note\" (\"body\") VALUES ('x')\nRETURNING (\n    'default::Note'::text,\n    "
              "\"id\"::uuid,\n    \"body\"::text\n) AS result");

    auto queued = insert(write_note(), {{"body", str("x")}});
    // A queue request needs the new row's id, so the insert can no longer stand alone: it becomes
    // step "_w" returning the id, and the queue step follows it. Only the two ends of the text are
    // checked, leaving the queue step's body open.
    queued.enqueue_vector = {{"default::Note", std::nullopt}};
    const auto out = emit(output(IrStmt(queued)));
    EXPECT_TRUE(out.sql.starts_with("WITH\n\"_w\" AS (\nINSERT INTO \"public\".\"Note\" (\"body\") VALUES ('x')\n"
                                    "RETURNING \"id\"\n),\n\"_eq0\" AS ("))
        << out.sql;
    EXPECT_TRUE(out.sql.ends_with("\n)\nSELECT * FROM \"_w\"")) << out.sql;

    auto nested = insert(write_note(), {{"parent_id", col("_nested_dml_0", "id", "uuid")}});
    nested.nested_ctes = {cte("_nested_dml_0", IrStmt(insert(write_note("t1"), {})), ir::RowKind::objects_of("default::Note"))};
    EXPECT_EQ(step_names(emit(output(IrStmt(nested))).sql), (Names{"_nested_dml_0", "_w"}));
}

TEST(InsertStatement, MultiLinkSteps) {
    auto linked = insert(write_note(), {});
    // Two appends give four steps. The row must come first because the junction steps read its id,
    // and the step with the public name comes last, so that whoever reads "w" finds the inserted
    // rows and not the junction rows.
    linked.multi_link_appends = {refs(selected_notes()), refs(cte_values("b"))};
    const auto steps = emit_insert_multilink_ctes(linked, "w");
    EXPECT_EQ(step_names("WITH\n" + joined_steps(steps)), (Names{"w__ids", "w__ml_add_0", "w__ml_add_1", "w"}));
    EXPECT_EQ(steps[0], "\"w__ids\" AS (\nINSERT INTO \"public\".\"Note\" DEFAULT VALUES\nRETURNING *\n)");
    // LATERAL lets the value's select refer to the owner row as t0. Each owner row is paired with
    // each selected id, and a pair that already exists is left alone.
    EXPECT_EQ(steps[1],
              "\"w__ml_add_0\" AS (\nINSERT INTO \"public\".\"Note.refs\" (\"source\", \"target\")\nSELECT "
              "\"t0\".\"id\", \"_v\".\"id\" FROM \"w__ids\" AS \"t0\" CROSS JOIN LATERAL (SELECT \"t5\".\"id\" FROM "
              "\"public\".\"Note\" AS \"t5\") AS \"_v\"\nON CONFLICT DO NOTHING\nRETURNING \"source\", \"target\"\n)");
    // A step reference without link properties is joined plainly.
    EXPECT_NE(steps[2].find("CROSS JOIN \"b\" AS \"_v\""), std::string::npos) << steps[2];
    EXPECT_EQ(steps[3], "\"w\" AS (\n    SELECT * FROM \"w__ids\"\n)");
}

TEST(InsertStatement, FromRowsListsTheIdFirst) {
    // The id is assigned second but listed first. The assigned values 'x' and the parameter do not
    // appear in the text: the insert reads columns of the same names from the rows step, which
    // therefore has to provide them.
    auto from_rows = insert(write_note(), {{"body", str("x")}, {"id", param(0)}});
    from_rows.unless_conflict = ir::IrConflict{};
    EXPECT_EQ(emit_insert_from_rows_cte(from_rows, "_for_dml__ids", "_for_dml__rows"),
              "\"_for_dml__ids\" AS (\nINSERT INTO \"public\".\"Note\" (\"id\", \"body\")\nSELECT \"id\", \"body\" FROM "
              "\"_for_dml__rows\" ON CONFLICT DO NOTHING\nRETURNING *\n)");
}

TEST(LinkWrite, LinkPropertiesAndConflicts) {
    ir::IrMultiLinkValues left = selected_notes("t5");
    left.link_props = {{"weight", int64(1)}};
    ir::IrMultiLinkValues right = cte_values("b");
    right.link_props = {{"note", str("n")}};
    // Each side of the union carries a property the other lacks. Names are collected in the order
    // met, left side first, and each side then fills its missing one with NULL, because the halves
    // of a UNION ALL must have the same columns in the same order.
    ir::IrMultiLinkValues both{ir::IrMultiLinkValueSource::Union{left, right}, {}};
    std::vector<std::string> names;
    ir::collect_link_prop_names(both, names);
    EXPECT_EQ(names, (std::vector<std::string>{"weight", "note"}));
    EXPECT_EQ(emit_multilink_values_inner(both, names, true),
              "((SELECT \"t5\".\"id\", 1 AS \"weight\", NULL AS \"note\" FROM \"public\".\"Note\" AS \"t5\")\nUNION "
              "ALL\n(SELECT \"_s\".\"id\", NULL AS \"weight\", 'n' AS \"note\" FROM \"b\" AS \"_s\"))");

    // With link properties, an existing pair must take the new weight and note, so the conflict
    // clause updates them. DO NOTHING would keep the old values.
    const auto with_props = emit_ml_append_cte(refs(both), "_ids", "t0", "_ml_add_0");
    EXPECT_NE(with_props.find("INSERT INTO \"public\".\"Note.refs\" (\"source\", \"target\", \"weight\", \"note\")\nSELECT "
                              "\"t0\".\"id\", \"_v\".\"id\", \"_v\".\"weight\", \"_v\".\"note\" FROM \"_ids\" AS \"t0\""),
              std::string::npos)
        << with_props;
    EXPECT_NE(with_props.find("\nON CONFLICT (\"source\", \"target\") DO UPDATE SET \"weight\" = EXCLUDED.\"weight\", "
                              "\"note\" = EXCLUDED.\"note\"\n"),
              std::string::npos);
    // A single link conflicts on the source alone and overwrites the target. If the pair were the
    // key, linking a second target would add a row beside the first instead of replacing it.
    auto single = refs(cte_values("b"));
    single.single = true;
    EXPECT_NE(emit_ml_append_cte(single, "_ids", "t0", "s").find("\nON CONFLICT (\"source\") DO UPDATE SET \"target\" = "
                                                                "EXCLUDED.\"target\"\n"),
              std::string::npos);

    // The assertion function takes an array, so the ids are gathered with ARRAY and spread into
    // rows again by unnest. The left side still carries its weight property, but the list of names
    // passed is empty, so no such column is written.
    ir::IrMultiLinkValues asserted{ir::IrMultiLinkValueSource::Asserted{"assert_exists", left, str("none")}, {}};
    EXPECT_EQ(emit_multilink_values_inner(asserted, {}, true),
              "(SELECT unnest(\"_zorva\".\"assert_exists\"(ARRAY(SELECT \"_v\".\"id\" FROM (SELECT \"t5\".\"id\" FROM "
              "\"public\".\"Note\" AS \"t5\") AS \"_v\"), ('none')::text)) AS \"id\")");

    // A select of a bare scalar has no object type behind it and so no id to link. This is treated
    // as a broken invariant and raises an internal error instead of producing SQL.
    ir::IrMultiLinkValues free{ir::IrMultiLinkValueSource::Select{scalar_select(int64(1))}, {}};
    EXPECT_EQ(message_of([&] { emit_multilink_values_inner(free, {}, true); }),
              "internal error: entered unreachable code: IrMultiLinkValueSource::Select is always schema-bound");
}

TEST(LinkWrite, CorrelatedAppendIndicesAndStep) {
    // Only this step is marked as correlated to the loop; "plain" below is in the same body
    // without the mark, which makes it the contrast case.
    auto in_loop = cte("r", IrStmt(insert(write_note("t1"), {})), ir::RowKind::objects_of("default::Note"));
    in_loop.correlated_to = "_for_x";
    const std::vector<ir::IrCteDef> body{in_loop, cte("plain", IrStmt(insert(write_note("t2"), {})), ir::RowKind::objects_of("default::Note"))};
    const std::vector<ir::IrMultiLinkMutation> appends{refs(selected_notes()), refs(cte_values("plain")),
                                                       refs(cte_values("r")), refs(cte_values("elsewhere"))};
    // Of the four appends, 0 is a select, 1 names an uncorrelated step and 3 names a step that the
    // body does not hold. Only 2 reads a correlated one, and the result gives its position in the
    // append list.
    EXPECT_EQ(correlated_append_indices(appends, {&body}), std::vector<std::size_t>{2});
    // The join matches each row with the targets made in its own loop round. For three rows with
    // one target each it writes three links, where a cross join would write nine.
    EXPECT_EQ(emit_correlated_ml_append_cte(appends[2], "_for_dml__rows", "r", "_for_dml__ml_add_2", "_for_dml__ids", "t0"),
              "\"_for_dml__ml_add_2\" AS (\nINSERT INTO \"public\".\"Note.refs\" (\"source\", \"target\")\nSELECT "
              "\"_src\".\"id\", \"_tgt\".\"id\" FROM \"_for_dml__rows\" AS \"_src\" JOIN \"r\" AS \"_tgt\" ON "
              "\"_tgt\".\"_outer__r\" = \"_src\".\"_outer\"\nON CONFLICT DO NOTHING\nRETURNING \"source\", \"target\"\n)");
}

TEST(UpdateStatement, TheFourForms) {
    auto plain = update(write_note(), eq(col("t0", "n", "int8"), int64(1)), {{"body", str("y")}});
    EXPECT_EQ(emit(output(IrStmt(plain))).sql,
              "UPDATE \"public\".\"Note\" AS \"t0\"\nSET \"body\" = 'y'\nWHERE (\"t0\".\"n\" = 1)");

    auto linked = plain;
    // Note.refs also has a replacement below, while Note.tags has none, so the two clears take
    // different forms. PostgreSQL runs the steps of one statement against the same snapshot, so a
    // link cannot simply be deleted and added again. With old links A and B and new links B and C,
    // the clear removes only A, and the replacement adds only C.
    linked.multi_link_clears = {{"Note.refs", "default", "source"}, {"Note.tags", "default", "source"}};
    linked.multi_link_replaces = {refs(selected_notes())};
    linked.multi_link_appends = {refs(cte_values("b"))};
    linked.multi_link_removals = {refs(cte_values("c"))};
    linked.enqueue_vector = {{"default::Note", std::nullopt}};
    linked.enqueue_search = {{"default::Note", std::nullopt, "index", ir::SearchBackend::OpenSearch}};
    auto out = emit(output(IrStmt(linked)));
    // The row step leads because the link and queue steps depend on its ids. Link steps run
    // clears, appends, removals, replacements, whatever order the fields were set in. The two
    // kinds of queue step share one counter here, hence "_eq0" and then "_es1".
    EXPECT_EQ(step_names(out.sql), (Names{"_ids", "_clr_0", "_clr_1", "_ml_add_0", "_ml_rm_0", "_ml_rep_0", "_eq0", "_es1"}));
    // A kept link is one the owner row's new value holds again.
    EXPECT_NE(out.sql.find("\"_clr_0\" AS (\nDELETE FROM \"public\".\"Note.refs\" AS \"_jn\" WHERE \"source\" IN (SELECT id "
                           "FROM \"_ids\") AND NOT EXISTS (SELECT 1 FROM \"_ids\" AS \"t0\" CROSS JOIN LATERAL (SELECT "
                           "\"t5\".\"id\" FROM \"public\".\"Note\" AS \"t5\") AS \"_v\" WHERE \"t0\".\"id\" = \"_jn\".\"source\" AND "
                           "\"_v\".\"id\" = \"_jn\".\"target\")\n)"),
              std::string::npos);
    // Without a replacement there is nothing to keep, so every link of the matched rows goes.
    EXPECT_NE(out.sql.find("\"_clr_1\" AS (\nDELETE FROM \"public\".\"Note.tags\" WHERE \"source\" IN (SELECT id FROM "
                           "\"_ids\")\n)"),
              std::string::npos);
    EXPECT_TRUE(out.sql.ends_with("\nSELECT (\n    \"t0\".id\n) AS result\nFROM \"_ids\" AS \"t0\"")) << out.sql;

    // With no column to write, the row step selects the rows the update matches.
    auto links_only = linked;
    // An UPDATE with an empty SET is not valid SQL, yet the link and queue steps still need the
    // matched ids.
    links_only.assignments.clear();
    EXPECT_NE(emit(output(IrStmt(links_only))).sql.find("\"_ids\" AS (\nSELECT \"t0\".* FROM \"public\".\"Note\" AS "
                                                        "\"t0\"\nWHERE (\"t0\".\"n\" = 1)\n)"),
              std::string::npos);

    // With queue requests but no link changes, the row step is called "_w" and returns just the
    // id, unlike the "_ids" step above.
    auto queued = plain;
    queued.enqueue_vector = linked.enqueue_vector;
    queued.enqueue_search = linked.enqueue_search;
    out = emit(output(IrStmt(queued)));
    EXPECT_TRUE(out.sql.starts_with("WITH\n\"_w\" AS (\n    UPDATE \"public\".\"Note\" AS \"t0\"\n    SET \"body\" = "
                                    "'y'\nWHERE (\"t0\".\"n\" = 1)\n    RETURNING \"id\"\n),\n\"_eq0\" AS ("))
        << out.sql;
    EXPECT_EQ(step_names(out.sql), (Names{"_w", "_eq0", "_es1"}));

    auto with_step = plain;
    auto out_with = output(IrStmt(with_step));
    out_with.ctes = {cte("b", IrStmt(select(write_note("t3"), {})), ir::RowKind::objects_of("default::Note"))};
    EXPECT_TRUE(emit(out_with).sql.starts_with("WITH\n\"b\" AS (\n")) << emit(out_with).sql;

    // With nothing to set and no links to change, the update becomes a plain select, so the caller
    // still gets the ids of the matched rows.
    auto nothing = update(write_note(), std::nullopt, {});
    EXPECT_EQ(emit(output(IrStmt(nothing))).sql, "SELECT \"t0\".\"id\"\nFROM \"public\".\"Note\" AS \"t0\"");
}

TEST(UpdateStatement, InterfaceFormQueuesPerImplementor) {
    auto shared = update(source("default::Named", "Named", "t0"), std::nullopt, {{"name", str("z")}});
    // The position in this list numbers the steps: Note becomes "_u0" and Memo "_u1".
    shared.poly_implementors = {implementor("default::Note", "Note", "default"),
                                implementor("default::Memo", "Memo", "default")};
    shared.poly_columns = {"id", "name"};
    // Requests name the implementor whose rows they queue; a request of another type queues none.
    shared.enqueue_vector = {{"default::Note", std::nullopt}, {"default::Memo", std::nullopt}, {"default::Named", std::nullopt}};
    shared.enqueue_search = {{"default::Memo", std::nullopt, "index", ir::SearchBackend::OpenSearch}};
    auto out = emit(output(IrStmt(shared)));
    // Numbering starts again for each implementor and, unlike in the concrete form, for each kind
    // of request, so Memo has both "_u1_eq0" and "_u1_es0". Note has no search step because the
    // only search request names Memo.
    EXPECT_EQ(step_names(out.sql), (Names{"_u0", "_u0_eq0", "_u1", "_u1_eq0", "_u1_es0"}));
    // Rows from different tables meet in one result, so each carries its implementor's type name
    // beside the id.
    EXPECT_TRUE(out.sql.ends_with("SELECT ROW('default::Note'::text, \"_r0\".\"id\") AS result FROM \"_u0\" AS "
                                  "\"_r0\"\nUNION ALL\nSELECT ROW('default::Memo'::text, \"_r1\".\"id\") AS result FROM "
                                  "\"_u1\" AS \"_r1\""))
        << out.sql;

    // The binding form unions the implementors' steps under its name.
    auto steps = emit_user_cte_parts({cte("w", IrStmt(shared), ir::RowKind::objects_of("default::Named"))});
    // The binding's name prefixes every inner step and is then used bare for the closing union.
    // That union lists poly_columns explicitly, so that all its branches have the same columns.
    EXPECT_EQ(step_names("WITH\n" + joined_steps(steps)), (Names{"w__u0", "w__u0_eq0", "w__u1", "w__u1_eq0", "w__u1_es0", "w"}));
    EXPECT_EQ(steps.back(), "\"w\" AS (\nSELECT 'default::Note'::text AS \"__type__\", \"id\", \"name\" FROM "
                            "\"w__u0\"\nUNION ALL\nSELECT 'default::Memo'::text AS \"__type__\", \"id\", \"name\" FROM "
                            "\"w__u1\"\n)");

    // A value read from a nested step is joined as in every other update.
    shared.assignments = {{"parent_id", col("_nested_dml_0", "id", "uuid")}};
    // The nested step is not the first entry of the list checked below, which starts with Note's
    // update. In the full statement further down it appears once, ahead of both implementors'
    // steps, which share it.
    shared.nested_ctes = {cte("_nested_dml_0", IrStmt(insert(write_note("t1"), {})), ir::RowKind::objects_of("default::Note"))};
    EXPECT_NE(emit_poly_update_dml_ctes(shared, "w")[0].find("SET \"parent_id\" = \"_nested_dml_0\".\"id\"\nFROM "
                                                              "\"_nested_dml_0\"\nRETURNING"),
              std::string::npos);

    auto linked = shared;
    auto named_refs = refs(cte_values("b"));
    // The junction is named after the interface's table here, and each implementor's copy must
    // replace that prefix with its own table name.
    named_refs.junction_table = "Named.refs";
    linked.multi_link_appends = {named_refs};
    out = emit(output(IrStmt(linked)));
    EXPECT_EQ(step_names(out.sql), (Names{"_nested_dml_0", "_u0__ids", "_u0__ml_add_0", "_u0", "_u0_eq0", "_u1__ids",
                                          "_u1__ml_add_0", "_u1", "_u1_eq0", "_u1_es0"}));
    // Each implementor's junction table is renamed after its own table.
    EXPECT_NE(out.sql.find("INSERT INTO \"public\".\"Memo.refs\""), std::string::npos);
}

TEST(UpdateStatement, ConcreteCopyRenamesOnlyItsOwnJunctions) {
    auto shared = update(source("default::Named", "Named", "t0"), std::nullopt, {});
    shared.multi_link_clears = {{"Named.refs", "default", "source"}, {"Other.refs", "other", "source"}};
    // The copy takes over the implementor's table, module and object type together. "Named.refs"
    // follows the interface's table and becomes "Memo.refs" in module shop, while "Other.refs"
    // belongs to another table and keeps both its name and its module.
    auto copy = concrete_poly_update(shared, implementor("shop::Memo", "Memo", "shop"));
    EXPECT_EQ(copy.target.table()->name, "Memo");
    EXPECT_EQ(copy.target.table()->module, "shop");
    EXPECT_EQ(copy.target.row_kind.object_type_name(), "shop::Memo");
    EXPECT_EQ(copy.multi_link_clears[0].junction_table, "Memo.refs");
    EXPECT_EQ(copy.multi_link_clears[0].module, "shop");
    EXPECT_EQ(copy.multi_link_clears[1].junction_table, "Other.refs");
    EXPECT_EQ(copy.multi_link_clears[1].module, "other");
}

TEST(DeleteStatement, Forms) {
    auto plain = delete_(write_note(), eq(col("t0", "n", "int8"), int64(1)));
    EXPECT_EQ(emit(output(IrStmt(plain))).sql, "DELETE FROM \"public\".\"Note\" AS \"t0\"\nWHERE (\"t0\".\"n\" = 1)");
    plain.returning = {scalar("n", "n", "int8")};
    EXPECT_TRUE(emit(output(IrStmt(plain))).sql.ends_with("\nRETURNING (\n    'default::Note'::text,\n    "
                                                          "\"t0\".\"n\"::int8\n) AS result"));

    auto searched = delete_(write_note(), std::nullopt);
    // The delete returns its ids so that the queue step can still name the removed rows. The unset
    // index name is written as NULL, and a request that meets an existing one sets it back to
    // Pending with the new operation.
    searched.enqueue_search = {{"default::Note", std::nullopt, "delete", ir::SearchBackend::OpenSearch}};
    EXPECT_EQ(emit(output(IrStmt(searched))).sql,
              "WITH\n\"_del\" AS (\n    DELETE FROM \"public\".\"Note\" AS \"t0\"\n    RETURNING \"id\"\n),\n"
              "\"_es0\" AS (\n    INSERT INTO _zorva.\"IndexOutbox\"\n        (object_id, type_name, index_kind, "
              "index_name, operation)\n    SELECT \"id\", 'default::Note', 'OpenSearch'::_zorva.\"IndexKind\", NULL, "
              "'delete'\n    FROM \"_del\"\n    ON CONFLICT (object_id, index_kind, index_name)\n    DO UPDATE SET "
              "status = 'Pending', operation = EXCLUDED.operation, enqueued_at = now()\n)\nSELECT * FROM \"_del\"");

    auto shared = delete_(source("default::Named", "Named", "t0"), std::nullopt);
    // Each implementor gets its own delete step, and both keep the alias t0 from the interface
    // statement.
    shared.poly_implementors = {implementor("default::Note", "Note", "default"),
                                implementor("default::Memo", "Memo", "default")};
    EXPECT_EQ(emit(output(IrStmt(shared))).sql,
              "WITH\n\"_d0\" AS (\nDELETE FROM \"public\".\"Note\" AS \"t0\"\nRETURNING \"t0\".\"id\"\n),\n\"_d1\" AS "
              "(\nDELETE FROM \"public\".\"Memo\" AS \"t0\"\nRETURNING \"t0\".\"id\"\n)\nSELECT "
              "ROW('default::Note'::text, \"_r0\".\"id\") AS result FROM \"_d0\" AS \"_r0\"\nUNION ALL\nSELECT "
              "ROW('default::Memo'::text, \"_r1\".\"id\") AS result FROM \"_d1\" AS \"_r1\"");
}

TEST(DmlStep, BodiesOfEveryKind) {
    EXPECT_EQ(emit_user_cte_parts({cte("a", IrStmt(insert(write_note(), {})), ir::RowKind::objects_of("default::Note"))})[0],
              "\"a\" AS (\n    INSERT INTO \"public\".\"Note\" DEFAULT VALUES\n    RETURNING *\n)");
    // In a WITH list, columns and values each take their own line, unlike the one-line row text
    // tested above, so the two layouts have to be kept apart when either changes.
    EXPECT_EQ(emit_user_cte_parts({cte("a", IrStmt(insert(write_note(), {{"body", str("x")}, {"n", int64(1)}})), ir::RowKind{})})[0],
              "\"a\" AS (\n    INSERT INTO \"public\".\"Note\" (\n    \"body\",\n    \"n\"\n    ) VALUES (\n    'x',\n  "
              "  1\n    )\n    RETURNING *\n)");
    // The update returns "t0".* and not a bare star. Once a nested step is joined through FROM, a
    // bare star would return that step's columns too.
    EXPECT_EQ(emit_user_cte_parts({cte("a", IrStmt(update(write_note(), std::nullopt, {{"n", int64(1)}})), ir::RowKind{})})[0],
              "\"a\" AS (\n    UPDATE \"public\".\"Note\" AS \"t0\"\n    SET\n    \"n\" = 1\n    RETURNING \"t0\".*\n)");
    EXPECT_EQ(emit_user_cte_parts({cte("a", IrStmt(delete_(write_note(), std::nullopt)), ir::RowKind{})})[0],
              "\"a\" AS (\n    DELETE FROM \"public\".\"Note\" AS \"t0\"\n    RETURNING *\n)");
    // Nested steps first, then the step, then its outbox steps.
    auto nested = insert(write_note(), {{"parent_id", col("_nested_dml_0", "id", "uuid")}});
    // The second nested step is read by nobody but still emitted, because its insert has to take
    // effect.
    nested.nested_ctes = {cte("_nested_dml_0", IrStmt(insert(write_note("t1"), {})), ir::RowKind{}),
                          cte("_nested_dml_1", IrStmt(insert(write_note("t2"), {})), ir::RowKind{})};
    nested.enqueue_vector = {{"default::Note", std::nullopt}};
    EXPECT_EQ(step_names("WITH\n" + joined_steps(emit_user_cte_parts({cte("a", IrStmt(nested), ir::RowKind{})}))),
              (Names{"_nested_dml_0", "_nested_dml_1", "a", "a_eq0"}));
}

TEST(DmlStep, ASelectReadsADataModifyingStatementsRows) {
    auto reader = select(write_note("t1"), {scalar("body", "body", "text")});
    auto written = insert(write_note(), {{"body", str("x")}});
    written.enqueue_search = {{"default::Note", std::nullopt, "index", ir::SearchBackend::OpenSearch}};
    // The reader keeps its own alias t1 but now reads from "_dml" instead of its table, so its
    // column references stay valid unchanged. The insert's queue step still follows, although the
    // outer statement is a select.
    reader.dml_source = ir::Box<IrStmt>(IrStmt(written));
    const auto out = emit(output(IrStmt(reader)));
    EXPECT_EQ(step_names(out.sql), (Names{"_dml", "_es0"}));
    EXPECT_TRUE(out.sql.ends_with("SELECT (\n    'default::Note'::text,\n    \"t1\".\"body\"::text\n) AS result\nFROM "
                                  "\"_dml\" AS \"t1\""))
        << out.sql;

    // An update queues only its own type's search requests.
    auto changed = update(write_note(), std::nullopt, {{"body", str("y")}});
    // The request for Memo comes first and is dropped. The remaining one is still "_es0", so the
    // number counts the requests that are kept, not their positions in this list.
    changed.enqueue_search = {{"default::Memo", std::nullopt, "index", ir::SearchBackend::OpenSearch},
                              {"default::Note", std::nullopt, "index", ir::SearchBackend::OpenSearch}};
    reader.dml_source = ir::Box<IrStmt>(IrStmt(changed));
    EXPECT_EQ(step_names(emit(output(IrStmt(reader))).sql), (Names{"_dml", "_es0"}));
}

}  // namespace
}  // namespace zorva::sql
