// Interface views and object functions, compared by body hash, and triggers, compared by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/diff/ddl_hash.hpp"
#include "core/diff/definition_hash.hpp"
#include "core/export/deletion_triggers.hpp"
#include "core/export/exclusive_triggers.hpp"
#include "core/export/functions.hpp"
#include "core/export/interface_views.hpp"
#include "core/export/link_targets.hpp"
#include "diff_support.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing;
using namespace zorva::testing::build;

// The match is on the table's name alone, not its schema, and the first hit wins. The pointer goes
// into state.tables, so it holds until that vector grows or shrinks; a caller that pushes a table
// has to look it up again.
DbTable* table_named(DbState& state, const std::string& name) {
    const auto found = std::ranges::find_if(state.tables, [&](const DbTable& t) { return t.name == name; });
    return found == state.tables.end() ? nullptr : &*found;
}

// Whole statements are compared, so a missing semicolon or a changed line break counts as absent.
// Where the statement stands in the step is not looked at; tests that care about order compare the
// full list from sqls instead.
bool holds(const MigrationStep& step, const std::string& sql) {
    const auto all = sqls(step);
    return std::ranges::find(all, sql) != all.end();
}

// Makes a trigger missing from a state built out of the schema. The function returns void because
// ASSERT_* needs that, and a failed assertion leaves this helper, not the test that called it.
void erase_trigger(DbState& state, const std::string& table, const std::string& trigger) {
    DbTable* t = table_named(state, table);
    ASSERT_NE(t, nullptr) << table;
    // Exactly one erased entry is demanded, so a misspelt or renamed trigger shows up here and not
    // as a puzzling diff further on.
    ASSERT_EQ(std::erase(t->triggers, trigger), 1u) << trigger;
}

// An interface with its own table name and one implementor.
SchemaDescriptor shapes() {
    TypeDescriptor shape = interface_type("default", "Shape", {id_prop(), prop("label")});
    // The table name differs from the type name on purpose of the checks below: "Shape" is
    // expected in step keys and descriptions, "shapes" in the SQL.
    shape.table = "shapes";
    TypeDescriptor box = type("default", "Box", {id_prop(), prop("label")});
    box.interfaces = {"default::Shape"};
    return schema_of({shape, box});
}

// Each part alters one thing in a state that starts out equal to the schema. The empty diff at the
// start is the baseline: whatever step appears later comes from the edit just before it.
TEST(DiffViews, ComparedByHashInMigrationsAndReplacedByTheRelationTheyCreate) {
    const auto schema = shapes();
    const auto view = zorva::export_::interface_view_ddl_with_names(schema).at(0);
    ASSERT_EQ(view.name, "Shape");
    DbState current = schema_to_db_state(schema);
    ASSERT_EQ(current.views.size(), 1u);
    EXPECT_TRUE(steps_of(schema, current).empty());

    // The view is named by its interface but is the interface's table: that is what goes.
    current.views[0] = DbView{"default", "Shape", "0000000000000000"};
    // The interface is still found under its name and only its body hash disagrees, so the result
    // is one alter step and not a drop beside a create.
    const auto changed = steps_of(schema, current);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].key, OpKey(OpKey::View{"default", "Shape"}));
    EXPECT_EQ(changed[0].verb, Verb::Alter);
    EXPECT_EQ(changed[0].object_desc, "interface type 'default::Shape'");
    // The drop has to come before the new definition, because the relation's name must be free
    // again. Module "default" is written as schema "public", and the relation is "shapes", taken
    // from the interface's table and not from the view's recorded name.
    EXPECT_EQ(sqls(changed[0]), (std::vector<std::string>{"DROP VIEW IF EXISTS \"public\".\"shapes\";", view.ddl}));

    // A plain diff compares them alike.
    EXPECT_EQ(steps_of(schema, current, false).size(), 1u);
    // Putting back ddl_hash of the generated DDL is enough to silence the diff, which ties the
    // stored body hash to exactly that text.
    current.views[0].body_hash = ddl_hash(view.ddl);
    EXPECT_TRUE(steps_of(schema, current, false).empty());

    // With no view recorded there is nothing to replace, so the step is a create and carries the
    // definition without a leading DROP.
    current.views.clear();
    const auto created = steps_of(schema, current);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].verb, Verb::Create);
    EXPECT_EQ(sqls(created[0]), (std::vector<std::string>{view.ddl}));
}

TEST(DiffViews, ViewsNoGeneratorNamesAreDropped) {
    const auto schema = shapes();
    DbState current = schema_to_db_state(schema);
    // Shape stays in the state and still matches, so the one expected step can only stem from this
    // extra view.
    current.views.push_back(DbView{"zoo", "Animal", "0123456789abcdef"});
    const auto steps = steps_of(schema, current);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].key, OpKey(OpKey::View{"zoo", "Animal"}));
    EXPECT_EQ(steps[0].verb, Verb::Drop);
    EXPECT_EQ(steps[0].object_desc, "interface type 'zoo::Animal'");
    // No interface in the schema supplies a table name here, so the statement falls back on the
    // module and name recorded in the state. Compare the altered Shape, where "shapes" is dropped.
    EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{"DROP VIEW IF EXISTS \"zoo\".\"Animal\";"}));
}

TEST(DiffObjectFunctions, AnAlteredFunctionIsDroppedBySignatureFirst) {
    SchemaLists lists;
    lists.types = {type("shop", "Product", {id_prop(), prop("name"), prop("price", "int8")})};
    // Two parameters of different types are declared so that the DROP below has a signature to
    // spell out in order: int8, then text.
    lists.functions = {FunctionDescriptor{.name = "cheaper", .module = "shop",
                                          .params = {{"limit", "int8"}, {"label", "text"}},
                                          .return_pg_type = "shop::Product", .return_is_object = true,
                                          .return_is_set = true, .volatility = "stable", .body = "cheaper"}};
    const auto schema = schema_of(std::move(lists));
    CannedCompiler compiler;
    // Entries are keyed by the function's qualified name. The SQL given here ends up in the
    // generated DDL, so the same compiler must be passed to the export, the state builder and the
    // diff, or their hashes would not agree.
    compiler.bodies = {{"shop::cheaper", {"SELECT * FROM \"shop\".\"Product\" WHERE \"price\" < $1", false, false}}};
    const auto functions = zorva::export_::object_function_ddl_with_names(schema, compiler).value();
    ASSERT_EQ(functions.size(), 1u);
    DbState current = schema_to_db_state(schema, compiler);
    // The state records two hashes for a function, one of the DDL and one from
    // function_definition_hash, both computed from the same generated text.
    ASSERT_EQ(current.functions, (std::vector<DbFunction>{{"shop", "cheaper", ddl_hash(functions[0].ddl),
                                                           function_definition_hash(functions[0].ddl)}}));
    EXPECT_TRUE(steps_of(schema, current, true, {}, compiler).empty());

    current.functions[0] = DbFunction{"shop", "cheaper", "ffffffffffffffff"};
    const auto steps = steps_of(schema, current, true, {}, compiler);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].key, OpKey(OpKey::Function{"shop", "cheaper"}));
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    EXPECT_EQ(steps[0].object_desc, "function 'shop::cheaper'");
    // PostgreSQL tells functions apart by name and argument types, so the drop lists them.
    // Dropping first also lets a changed return type or parameter name through, which CREATE OR
    // REPLACE FUNCTION refuses.
    EXPECT_EQ(sqls(steps[0]),
              (std::vector<std::string>{"DROP FUNCTION IF EXISTS \"shop\".\"cheaper\"(int8, text);", functions[0].ddl}));

    // Unchanged, it is left by a plain diff too; a new one is only created.
    current.functions[0].body_hash = ddl_hash(functions[0].ddl);
    // Only the body hash was put back; the second hash is still whatever the three-field
    // initialiser left. A matching body hash is therefore enough for this plain diff to report
    // nothing.
    EXPECT_TRUE(steps_of(schema, current, false, {}, compiler).empty());
    current.functions.clear();
    const auto created = steps_of(schema, current, true, {}, compiler);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].verb, Verb::Create);
    EXPECT_EQ(sqls(created[0]), (std::vector<std::string>{functions[0].ddl}));

    // Without its canned body the function cannot be turned into DDL, and the diff as a whole
    // fails instead of leaving the function out. diff_inner is called directly because its result
    // carries the error text.
    compiler.bodies.clear();
    const auto failed = diff_inner(schema, current, true, {}, compiler);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "error in function 'shop::cheaper' body: cannot compile 'cheaper'");
}

// An interface whose code is exclusive, over two implementor tables.
SchemaDescriptor coded() {
    TypeDescriptor named = interface_type("default", "Named", {id_prop(), prop("code")});
    // Index 1 is "code", since id_prop() comes first in the list; reordering the properties would
    // make the id exclusive instead.
    named.properties[1].is_exclusive = true;
    TypeDescriptor a = type("default", "A", {id_prop(), prop("code")});
    a.interfaces = {"default::Named"};
    TypeDescriptor b = type("default", "B", {id_prop(), prop("code")});
    b.interfaces = {"default::Named"};
    return schema_of({named, a, b});
}

// Starting from an empty DbState, both tables are created in one diff. PostgreSQL needs a
// trigger's function to exist when the trigger is created, so the shared function must be in the
// earlier of the two steps.
TEST(DiffTriggers, TheSharedCheckFunctionGoesWithTheFirstStep) {
    const auto schema = coded();
    const auto infos = zorva::export_::interface_exclusive_trigger_infos(schema);
    ASSERT_EQ(infos.size(), 2u);
    ASSERT_EQ(infos[0].table, "A");
    const auto steps = steps_of(schema, DbState{});
    const auto* a = find_step(steps, OpKey::Table{"default", "A"});
    const auto* b = find_step(steps, OpKey::Table{"default", "B"});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both pointers lead into the steps vector, so a lower address means an earlier step.
    ASSERT_LT(a, b);
    const auto has = [](const MigrationStep* s, const std::string& sql) { return holds(*s, sql); };
    EXPECT_TRUE(has(a, infos[0].function_ddl) && has(a, infos[0].insert_ddl) && has(a, infos[0].update_ddl));
    // A's step has already created the function by the time B's step runs, so B brings its two
    // triggers and does not repeat it.
    EXPECT_FALSE(has(b, infos[1].function_ddl));
    EXPECT_TRUE(has(b, infos[1].insert_ddl) && has(b, infos[1].update_ddl));
}

TEST(DiffTriggers, OnlyMissingExclusiveTriggersAndTheFunctionOnTheEarliestStep) {
    const auto schema = coded();
    const auto infos = zorva::export_::interface_exclusive_trigger_infos(schema);
    DbState current = schema_to_db_state(schema);
    erase_trigger(current, "B", infos[1].update_trigger);
    auto steps = steps_of(schema, current);
    // A still has both triggers and gets no step. B lost its update trigger but kept the insert
    // one, and no check of existing rows is added.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].key, OpKey(OpKey::Table{"default", "B"}));
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    EXPECT_EQ(steps[0].object_desc, "object type 'default::B'");
    // The function is written again even though just one trigger is missing, and it stands before
    // the trigger that calls it. B's insert trigger is present and is left alone.
    EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{infos[1].function_ddl, infos[1].update_ddl}));

    // B's table gains a column first, so its step comes before A's: the function goes with B.
    erase_trigger(current, "A", infos[0].insert_trigger);
    // Taking the last column from B's recorded table makes the schema's B one column richer, which
    // moves B's step ahead of A's. The pointer is used at once and not kept.
    table_named(current, "B")->columns.pop_back();
    steps = steps_of(schema, current);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].key, OpKey(OpKey::Table{"default", "B"}));
    // The trigger is the last statement of the step, after the column change, while the function
    // only has to be somewhere in it.
    EXPECT_EQ(sqls(steps[0]).back(), infos[1].update_ddl);
    EXPECT_TRUE(holds(steps[0], infos[1].function_ddl));
    // A misses its insert trigger, and the function already came with B's step, so this one
    // statement is the whole step.
    EXPECT_EQ(sqls(steps[1]), (std::vector<std::string>{infos[0].insert_ddl}));
    // A, whose rows the check did not hold (no insert trigger), has them tested once, last.
    EXPECT_EQ(steps[2].key, OpKey(OpKey::ForeignKey{"default", infos[0].function}));
    EXPECT_EQ(steps[2].object_desc, "exclusive check 'default::" + infos[0].function + "'");
    EXPECT_EQ(sqls(steps[2]), (std::vector<std::string>{infos[0].existing_rows_check}));
}

TEST(DiffTriggers, JunctionTriggersJoinTheOwnersStep) {
    TypeDescriptor post = type("default", "Post", {id_prop()});
    post.multilinks = {multi("tags", "default::Tag", {target_side(DeleteAction::DeleteSource)})};
    const auto schema = schema_of({post, type("default", "Tag", {id_prop()})});
    const auto infos = zorva::export_::deletion_policy_trigger_infos(schema, zorva::export_::table_map(schema));
    ASSERT_EQ(infos.size(), 1u);
    // The trigger sits on the junction table, named from the owner and the link, and not on Post
    // itself.
    ASSERT_EQ(infos[0].table, "Post.tags");
    DbState current = schema_to_db_state(schema);
    erase_trigger(current, "Post.tags", infos[0].name);
    erase_trigger(current, "Post.tags", "zorva_cache_invalidate");
    const auto steps = steps_of(schema, current);
    ASSERT_EQ(steps.size(), 1u);
    // The step is keyed by Post although both missing triggers belong to "Post.tags": a junction
    // table's changes are reported under the type that owns the link.
    EXPECT_EQ(steps[0].key, OpKey(OpKey::Table{"default", "Post"}));
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    EXPECT_EQ(steps[0].object_desc, "object type 'default::Post'");
    // Order matters in this comparison: the deletion trigger comes first and the cache trigger
    // after it.
    EXPECT_EQ(sqls(steps[0]),
              (std::vector<std::string>{infos[0].ddl, "CREATE OR REPLACE TRIGGER zorva_cache_invalidate\n    AFTER INSERT OR "
                                                       "UPDATE OR DELETE OR TRUNCATE ON \"public\".\"Post.tags\"\n    FOR EACH STATEMENT "
                                                       "EXECUTE FUNCTION _zorva.notify_cache_invalidate();"}));
}

TEST(DiffTriggers, CacheTriggerWhereMissingAndUnexpectedTriggersDropped) {
    const auto schema = schema_of({type("app", "Note", {id_prop()}), type("app", "Memo", {id_prop()})});
    DbState current = schema_to_db_state(schema);
    table_named(current, "Note")->triggers = {};
    // Memo already has its cache trigger, so its step can consist of nothing but the removal of
    // "audit".
    table_named(current, "Memo")->triggers = {"audit", "zorva_cache_invalidate"};
    // A table the schema does not know keeps its triggers: it goes whole.
    current.tables.push_back(DbTable{.schema = "app", .name = "Old", .triggers = {"audit"}});
    const auto steps = steps_of(schema, current);
    // Altered types follow the order in which the schema lists them, Note before Memo, and the
    // unknown table is dropped at the end.
    EXPECT_EQ(outline(steps), (std::vector<std::string>{"alter object type 'app::Note'", "alter object type 'app::Memo'",
                                                        "drop object type 'app::Old'"}));
    EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{"CREATE OR REPLACE TRIGGER zorva_cache_invalidate\n    AFTER INSERT OR "
                                                        "UPDATE OR DELETE OR TRUNCATE ON \"app\".\"Note\"\n    FOR EACH STATEMENT EXECUTE "
                                                        "FUNCTION _zorva.notify_cache_invalidate();"}));
    // The trigger goes before the function because PostgreSQL will not drop a function that a
    // trigger still depends on. The function is looked for under the trigger's own name, in the
    // table's schema.
    EXPECT_EQ(sqls(steps[1]), (std::vector<std::string>{"DROP TRIGGER IF EXISTS \"audit\" ON \"app\".\"Memo\";",
                                                        "DROP FUNCTION IF EXISTS \"app\".\"audit\"();"}));
    EXPECT_EQ(sqls(steps[2]), (std::vector<std::string>{"DROP TABLE IF EXISTS \"app\".\"Old\" CASCADE;"}));
}

// The cache trigger keeps its name whatever its events: one the state says fires otherwise is
// written again; one the state says nothing of is taken as there, as any trigger of its name is.
TEST(DiffTriggers, ACacheTriggerFiringOtherwiseIsWrittenAgain) {
    const auto schema = schema_of({type("app", "Note", {id_prop()})});
    // The recorded firing text holds timing, events and level, but neither the table nor the
    // function that the full CREATE statement names.
    const std::string now = "AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE FOR EACH STATEMENT";
    const std::string before = "AFTER INSERT OR UPDATE OR DELETE FOR EACH STATEMENT";
    struct Case {
        std::optional<std::string> firing;
        bool migration;
        bool written;
    };
    // The text with TRUNCATE missing is rewritten in both modes, and an unknown one in neither.
    // The last case has the right events but BEFORE for AFTER, so timing counts as well as events.
    const Case cases[] = {
        {now, true, false},        {now, false, false},         {before, true, true},
        {before, false, true},     {std::nullopt, true, false}, {std::nullopt, false, false},
        {"BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE FOR EACH STATEMENT", true, true},
    };
    for (const auto& c : cases) {
        DbState current = schema_to_db_state(schema);
        // The state builder must record the current text itself; otherwise the unchanged cases
        // would pass or fail for a reason of their own.
        ASSERT_EQ(table_named(current, "Note")->cache_trigger_firing, now);
        table_named(current, "Note")->cache_trigger_firing = c.firing;
        const auto steps = steps_of(schema, current, c.migration);
        const std::string what = c.firing.value_or("unknown") + (c.migration ? " in a migration" : "");
        if (!c.written) {
            EXPECT_TRUE(steps.empty()) << what;
            continue;
        }
        EXPECT_EQ(outline(steps), (std::vector<std::string>{"alter object type 'app::Note'"})) << what;
        // The outline check above does not stop the test when it fails, so this guard keeps
        // steps[0] from being read out of an empty vector.
        if (!steps.empty()) {
            EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{"CREATE OR REPLACE TRIGGER zorva_cache_invalidate\n    AFTER "
                                                                "INSERT OR UPDATE OR DELETE OR TRUNCATE ON \"app\".\"Note\"\n"
                                                                "    FOR EACH STATEMENT EXECUTE FUNCTION "
                                                                "_zorva.notify_cache_invalidate();"}))
                << what;
        }
    }
}

}  // namespace
