// Object tables, keys of links and junction tables, checks and junction tables.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "core/export/checks.hpp"
#include "core/export/export_schema.hpp"
#include "diff_support.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing;
using namespace zorva::testing::build;

// The type is named "T" and its table "t", which shows where each name is used: step descriptions
// carry the type name, while keys and SQL carry the table name.
TEST(DiffTables, NewTableWithItsColumnsDefaultsAndKey) {
    TypeDescriptor author = type("m", "Author", {id_prop()});
    TypeDescriptor t = type("m", "T", {id_prop(), prop("title")});
    t.table = "t";
    // The default is SQL text, not a plain value, so the quotes belong to it and it appears
    // unchanged after DEFAULT.
    t.properties[1].default_sql = "'x'";
    t.links = {link_to("author", "m::Author")};
    DbState current;
    current.schemas = {"m"};
    // The table for Author is described with its default, cache trigger and trigger timing, so
    // that it already matches its type and the steps below concern "T" alone.
    current.tables = {DbTable{.schema = "m", .name = "Author", .columns = {{.name = "id", .pg_type = "uuid", .column_default = "uuidv7()"}},
                              .triggers = {"zorva_cache_invalidate"},
                              .cache_trigger_firing = "AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE FOR EACH STATEMENT"}};
    const auto steps = steps_of(schema_of({author, t}), current);
    // Creating the table and adding its foreign key are separate steps with the same description,
    // so the keys checked below are what tells them apart.
    EXPECT_EQ(outline(steps), (std::vector<std::string>{"create object type 'm::T'", "create object type 'm::T'"}));
    EXPECT_EQ(steps[0].key, OpKey(OpKey::Table{"m", "t"}));
    // The link "author" becomes the column "author_id", placed after the properties and nullable
    // here, and the primary key line comes last. The cache trigger belongs to the same step as the
    // table.
    EXPECT_EQ(sqls(steps[0]),
              (std::vector<std::string>{
                  "CREATE TABLE IF NOT EXISTS \"m\".\"t\" (\n"
                  "    \"id\" uuid NOT NULL DEFAULT uuidv7(),\n"
                  "    \"title\" text NOT NULL DEFAULT 'x',\n"
                  "    \"author_id\" uuid,\n"
                  "    PRIMARY KEY (\"id\")\n"
                  ");",
                  "CREATE OR REPLACE TRIGGER zorva_cache_invalidate\n    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON \"m\".\"t\"\n"
                  "    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();"}));
    EXPECT_EQ(steps[1].key, OpKey(OpKey::ForeignKey{"m", "t"}));
    // The constraint is named after the table and the link, "t_author_fkey", not after the column
    // "author_id". A link without an action for the deletion of its target gives RESTRICT.
    EXPECT_EQ(sqls(steps[1]), (std::vector<std::string>{"ALTER TABLE \"m\".\"t\" ADD CONSTRAINT \"t_author_fkey\" FOREIGN KEY "
                                                        "(\"author_id\") REFERENCES \"m\".\"Author\"(id) ON DELETE RESTRICT;"}));

    // Without key properties there is no key line.
    const auto keyless = steps_of(schema_of({type("m", "K", {prop("a", "int4", true)})}), current);
    EXPECT_EQ(sqls(keyless[0])[0], "CREATE TABLE IF NOT EXISTS \"m\".\"K\" (\n    \"a\" int4\n);");
}

// A partitioned type's new table is partitioned and registered with pg_partman as the export
// does it, with the partition pointer in its key.
TEST(DiffTables, NewPartitionedTableAsTheExportWritesIt) {
    // The primary key below has to include "at": PostgreSQL requires a primary key on a
    // partitioned table to contain the partition columns, so "id" alone would be rejected.
    TypeDescriptor t = type("default", "Ev", {id_prop(), prop("at", "timestamptz")});
    t.partition = zorva::schema::PartitionDescriptor{.pointer = "at", .interval = zorva::schema::PartitionInterval::Monthly,
                                                     .premake = 4, .retention = 3};
    const auto schema = schema_of({t});
    const auto steps = steps_of(schema, DbState{});
    ASSERT_FALSE(steps.empty());
    const auto statements = sqls(steps[0]);
    // Asserted before the indexing below, so that a short list ends the test instead of being read
    // past its end.
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0],
              "CREATE TABLE IF NOT EXISTS \"public\".\"Ev\" (\n"
              "    \"id\" uuid NOT NULL DEFAULT uuidv7(),\n"
              "    \"at\" timestamptz NOT NULL,\n"
              "    PRIMARY KEY (\"id\", \"at\")\n"
              ") PARTITION BY RANGE (\"at\");");
    // The parent table is given to pg_partman as the unquoted text 'public.Ev', unlike the quoted
    // identifiers in the CREATE TABLE.
    EXPECT_TRUE(statements[1].starts_with("DO $$ BEGIN\n    IF NOT EXISTS (SELECT 1 FROM partman.part_config WHERE "
                                          "parent_table = 'public.Ev') THEN\n"))
        << statements[1];
    const auto exported = zorva::export_::export_schema(schema);
    ASSERT_TRUE(exported.has_value());
    // The registration must occur in the export word for word, followed by a blank line, so the
    // two ways of creating the table cannot drift apart unnoticed.
    EXPECT_NE(exported->find(statements[1] + "\n\n"), std::string::npos);
}

// A table partitioned otherwise than its type is not rebuilt: the first statement of its step
// refuses the migration, saying why, where a snapshot says how the table is partitioned.
TEST(DiffTables, ATablePartitionedOtherwiseRefusesTheMigration) {
    // Builds the same type with or without partitioning. It has two date-like columns so that the
    // pointer can move from "at" to "on" while the columns stay the same.
    const auto events = [](std::optional<std::string> pointer) {
        TypeDescriptor t = type("default", "Ev", {id_prop(), prop("at", "timestamptz"), prop("on", "date")});
        if (pointer) {
            t.partition = zorva::schema::PartitionDescriptor{
                .pointer = *pointer, .interval = zorva::schema::PartitionInterval::Monthly, .premake = 4};
        }
        return schema_of({t});
    };
    // The refusal is itself a statement that raises an error when run, so the migration stops in
    // the database. The message goes between single quotes unescaped, which works as the messages
    // below contain none.
    const auto refusal = [](std::string_view message) {
        return fmt::format("DO $$ BEGIN RAISE EXCEPTION USING ERRCODE = 'feature_not_supported', MESSAGE = '{}'; END $$;",
                           message);
    };
    const std::string rebuild = "a migration does not rebuild a table; rebuild it with its rows as the export creates it, "
                                "in place of this statement";
    // In table_partition an empty string means the table is known not to be partitioned, while
    // nullopt means the state does not say. Just the former can contradict a partitioned type.
    struct Case {
        std::optional<std::string> schema_pointer;
        std::optional<std::string> table_partition;  // as the current state holds it
        std::optional<std::string> refused;          // the message, where the migration is refused
    };
    // The first four rows give no step: two where both sides agree and two where the state is
    // silent. In the refused rows a bare column such as "at" is reported as "range of at", while
    // other text, such as "LIST (at)", is repeated as it stands.
    const Case cases[] = {
        {std::nullopt, "", std::nullopt},
        {"at", "at", std::nullopt},
        {"at", std::nullopt, std::nullopt},  // a snapshot stored before it was recorded
        {std::nullopt, std::nullopt, std::nullopt},
        {"at", "", "object type default::Ev is partitioned by range of at, but its table is not "
                   "partitioned: " + rebuild},
        {std::nullopt, "at", "object type default::Ev is not partitioned, but its table is partitioned "
                             "by range of at: " + rebuild},
        {"on", "at", "object type default::Ev is partitioned by range of on, but its table is "
                     "partitioned by range of at: " + rebuild},
        {"at", "LIST (at)", "object type default::Ev is partitioned by range of at, but its table is "
                            "partitioned by LIST (at): " + rebuild},
    };
    for (const auto& c : cases) {
        const auto schema = events(c.schema_pointer);
        // The state is derived from the same schema, so overwriting partition_by leaves
        // partitioning as the single possible difference.
        DbState current = schema_to_db_state(schema);
        current.tables.at(0).partition_by = c.table_partition;
        // The refusal must be the same with and without migration mode.
        for (const bool migration : {true, false}) {
            const auto steps = steps_of(schema, current, migration);
            const std::vector<std::string> expected =
                c.refused ? std::vector<std::string>{refusal(*c.refused)} : std::vector<std::string>{};
            // An absent step counts as an empty list, so agreeing and refused cases share one
            // comparison. The comparison covers the whole first step, which must hold the refusal
            // and nothing else.
            EXPECT_EQ(steps.empty() ? std::vector<std::string>{} : sqls(steps[0]), expected)
                << c.schema_pointer.value_or("-") << " / " << c.table_partition.value_or("-");
            if (!steps.empty()) EXPECT_EQ(steps[0].object_desc, "object type 'default::Ev'");
        }
    }
}

// A foreign key needs one known table to point at. "pet" targets an interface and "ghost" a type
// the schema does not have, so neither gets a constraint, while "cat" and "best" both target Cat
// and do.
TEST(DiffTables, KeysOnlyForKnownPlainTargetsNotYetThere) {
    TypeDescriptor pet = interface_type("default", "Pet", {id_prop()});
    TypeDescriptor cat = type("default", "Cat", {id_prop()});
    cat.interfaces = {"default::Pet"};
    TypeDescriptor owner = type("default", "Owner", {id_prop()});
    owner.links = {link_to("pet", "default::Pet"), link_to("ghost", "default::Ghost"), link_to("cat", "default::Cat"),
                   link_to("best", "default::Cat", {zorva::testing::build::target_side(DeleteAction::Allow)})};
    const auto schema = schema_of({pet, cat, owner});
    DbState current = schema_to_db_state(schema);
    // This is a reference into current, so the erase below changes the state that is compared. The
    // name is asserted because the position depends on which types get tables and in what order.
    auto& owner_table = current.tables[1];
    ASSERT_EQ(owner_table.name, "Owner");
    ASSERT_EQ(owner_table.foreign_keys.size(), 2u);
    owner_table.foreign_keys.erase(owner_table.foreign_keys.begin() + 1);  // best's key is missing
    const auto steps = steps_of(schema, current);
    // One step shows that the key of "cat", still present, is not added again and that "pet" and
    // "ghost" are not reported as missing.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].key, OpKey(OpKey::ForeignKey{"default", "Owner"}));
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    // Allowing the deletion of the target turns into ON DELETE SET NULL: the owner stays and its
    // "best_id" is emptied.
    EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{"ALTER TABLE \"public\".\"Owner\" ADD CONSTRAINT \"Owner_best_fkey\" FOREIGN "
                                                        "KEY (\"best_id\") REFERENCES \"public\".\"Cat\"(id) ON DELETE SET NULL;"}));
}

// A junction type's rows live in the junction tables of the links through it: no table of its
// own, and so no trigger either.
TEST(DiffTables, AbstractAndJunctionTypesGetNothingHere) {
    TypeDescriptor tag = type("default", "Tag", {id_prop()});
    TypeDescriptor abstract_only = type("default", "Thing", {id_prop()});
    // The abstract type is given a multi-link and a link on purpose; on a concrete type these
    // would lead to a junction table and a foreign key.
    abstract_only.abstract_ = true;
    abstract_only.multilinks = {multi("tags", "default::Tag")};
    abstract_only.links = {link_to("tag", "default::Tag")};
    TypeDescriptor rated = type("default", "Rated", {prop("id", "uuid")});
    rated.junction = true;
    rated.links = {link_to("tag", "default::Tag")};
    // Starting from an empty state, a type that had a table would show up as a create step, so the
    // single step for Tag rules out tables and keys for the other two.
    const auto steps = steps_of(schema_of({tag, abstract_only, rated}), DbState{});
    EXPECT_EQ(outline(steps), (std::vector<std::string>{"create object type 'default::Tag'"}));
}

TEST(DiffTables, ExistingTablesOnlyChangeWhatDiffers) {
    TypeDescriptor t = type("default", "T", {id_prop(), prop("n", "int8")});
    const auto schema = schema_of({t});
    DbState current = schema_to_db_state(schema);
    // The state derived from a schema must give no steps against that schema. The tests that
    // damage such a state and expect a single repair rest on this.
    EXPECT_TRUE(steps_of(schema, current).empty());

    // The type requires "n" but the table now allows NULL in it, and this one difference is
    // compared in both modes below.
    current.tables[0].columns[1].nullable = true;
    FillsMap fills;
    // Names "n" as a column of T that gets a fill. Since the fill also sets NOT NULL, a second SET
    // NOT NULL from the table steps would be redundant, so the migration list is expected to be
    // empty.
    fills[{"default", "T"}] = {"n"};
    const auto migration = steps_of(schema, current, true, fills);
    EXPECT_TRUE(migration.empty());  // the fill makes it NOT NULL
    const auto plain = steps_of(schema, current, false);
    EXPECT_EQ(outline(plain), (std::vector<std::string>{"alter object type 'default::T'"}));
    EXPECT_EQ(sqls(plain[0]), (std::vector<std::string>{"ALTER TABLE \"public\".\"T\" ALTER COLUMN \"n\" SET NOT NULL;"}));
}

// Both missing checks end up in one step, in property order, although they belong to different
// properties.
TEST(DiffTables, ChecksOfATableFormOneStepNamedByTheTable) {
    TypeDescriptor t = type("shop", "Item", {id_prop(), prop("price", "int4"), prop("qty", "int4")});
    t.table = "items";
    t.properties[1].check_constraints = {"price >= 0"};
    t.properties[2].check_constraints = {"qty >= 0"};
    const auto schema = schema_of({t});
    DbState current = schema_to_db_state(schema);
    // Removes the checks and nothing else, so the single step asserted below can come from them
    // alone.
    current.tables[0].checks.clear();
    const auto steps = steps_of(schema, current);
    ASSERT_EQ(steps.size(), 1u);
    // Checks share the ForeignKey kind of key; the "#checks" suffix keeps this step distinct from
    // the one for foreign keys of the same table, whose key would be plain "items".
    EXPECT_EQ(steps[0].key, OpKey(OpKey::ForeignKey{"shop", "items#checks"}));
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    // The description uses the table name "items" here, not the type name Item, unlike the create
    // steps of the first test.
    EXPECT_EQ(steps[0].object_desc, "object type 'shop::items'");
    // The expected text is taken from the export's own function, which ties the statements of the
    // diff to those of the export. value() throws if that function failed, which fails the test.
    const auto checks = zorva::export_::check_constraints(schema).value();
    EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{checks[0].ddl, checks[1].ddl}));
}

TEST(DiffTables, JunctionTablesJoinTheirOwnersStepAndComeBeforeTheirKeys) {
    TypeDescriptor tag = type("default", "Tag", {id_prop()});
    TypeDescriptor post = type("default", "Post", {id_prop()});
    // Taken before the multi-link is added to post, so this schema keeps the type without it and
    // serves as the starting point.
    const auto before = schema_of({tag, post});
    post.multilinks = {multi("tags", "default::Tag")};
    const auto after = schema_of({tag, post});

    // An existing type gaining a multi-link: the junction table, then its key, then its index.
    const auto steps = steps_of(after, schema_to_db_state(before));
    // The junction table must exist before its key and index can be added, so the order of these
    // steps matters. The table is created under its owner Post, as an alteration of that type.
    EXPECT_EQ(outline(steps), (std::vector<std::string>{"alter object type 'default::Post'", "create link table 'default.Post.tags'",
                                                        "create object type 'default::Post.tags'"}));
    EXPECT_TRUE(sqls(steps[0])[0].starts_with("CREATE TABLE IF NOT EXISTS \"public\".\"Post.tags\" (\n"));
    EXPECT_EQ(sqls(steps[0]).size(), 2u);  // with its cache trigger
    // The table name keeps its dot, "Post.tags", while the constraint name has an underscore in
    // its place, "Post_tags_target_fkey".
    EXPECT_EQ(sqls(steps[1]), (std::vector<std::string>{"ALTER TABLE \"public\".\"Post.tags\" ADD CONSTRAINT \"Post_tags_target_fkey\" "
                                                        "FOREIGN KEY (target) REFERENCES \"public\".\"Tag\"(id) ON DELETE RESTRICT;"}));
    // Built in the transaction: the table is new and empty.
    EXPECT_EQ(steps[2].ops, (std::vector<DiffOp>{{"CREATE INDEX IF NOT EXISTS \"Post.tags__target_idx\" ON \"public\".\"Post.tags\" "
                                                  "(\"target\");",
                                                  false}}));

    // A new type: its junction table follows its CREATE TABLE in one step.
    const auto fresh = steps_of(after, DbState{});
    // Looked up by key so that the test does not depend on where Post stands among the steps. The
    // result points into fresh, and the null check has to come before it is dereferenced.
    const auto* create = find_step(fresh, OpKey::Table{"default", "Post"});
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(sqls(*create)[0].starts_with("CREATE TABLE IF NOT EXISTS \"public\".\"Post\" ("));
    EXPECT_TRUE(sqls(*create)[1].starts_with("CREATE TABLE IF NOT EXISTS \"public\".\"Post.tags\" ("));

    // A junction table that exists is never created again: its columns are brought in line.
    DbState current = schema_to_db_state(after);
    EXPECT_TRUE(steps_of(after, current).empty());
    // Takes the last column, "target", off the junction table in the state. The repair is a lone
    // ADD COLUMN: a CREATE TABLE IF NOT EXISTS would find the table there and leave the column
    // missing.
    current.tables[2].columns.pop_back();
    const auto repaired = steps_of(after, current);
    ASSERT_EQ(repaired.size(), 1u);
    EXPECT_EQ(sqls(repaired[0]),
              (std::vector<std::string>{"ALTER TABLE \"public\".\"Post.tags\" ADD COLUMN IF NOT EXISTS \"target\" uuid NOT NULL;"}));
}

}  // namespace
