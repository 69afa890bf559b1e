/*
 * Pins the exact SQL text and statement order that diff_states gives for a pair of DbState values.
 * The tests build the before and after states by hand, or from the shared kitchen-sink schema, and
 * squash flattens the resulting operations into strings, keeping the flag for work outside a
 * transaction as a text prefix. Because whole vectors are compared, a missing, extra, reworded or
 * moved statement fails a test. In the expected SQL the schema called "default" in a state is
 * written as "public".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diff/diff_states.hpp"
#include "diff_support.hpp"
#include "export/kitchen_sink.hpp"

namespace {

using namespace zorva::diff;

// Without flags the column is NOT NULL and not generated, which is why nullable columns pass true
// explicitly. The flags are positional, so a generated column has to state its nullability first,
// as in col("__search__", "tsvector", true, true).
DbColumn col(std::string name, std::string pg_type, bool nullable = false, bool generated = false) {
    return DbColumn{.name = std::move(name), .pg_type = std::move(pg_type), .nullable = nullable, .is_generated = generated};
}

// An empty column list is accepted here and stands for an index whose columns are not known by
// name, as "Item__vector__" below.
DbIndex index(std::string name, std::vector<std::string> columns, bool unique = false) {
    return DbIndex{.name = std::move(name), .is_unique = unique, .method = "btree", .columns = std::move(columns)};
}

// The texts, with "[outside] " before those that must run outside a transaction.
std::vector<std::string> squash(const DbState& before, const DbState& after) {
    std::vector<std::string> out;
    // The parentheses matter: + binds tighter than ?:, so without them the SQL would be joined to
    // the empty string alone and a flagged operation would lose its text.
    for (const auto& op : diff_states(before, after)) out.push_back((op.non_transactional ? "[outside] " : "") + op.sql);
    return out;
}

TEST(DiffStates, IdenticalStatesGiveNothing) {
    const auto state = schema_to_db_state(zorva::testing::kitchen_sink_schema(), zorva::testing::kitchen_sink_compiler());
    // Stops the test if the schema produced no tables, since comparing an empty state with itself
    // would prove nothing.
    ASSERT_FALSE(state.tables.empty());
    EXPECT_TRUE(diff_states(state, state).empty());
    EXPECT_TRUE(diff_states(DbState{}, DbState{}).empty());
}

// Both states differ in each kind of object at once, so one expected list fixes how the sections
// follow one another: creations and type changes, then columns, new tables, foreign keys and
// indexes, and finally the drops of tables, enums and schemas.
TEST(DiffStates, EverySectionInItsOrder) {
    DbState before{
        .schemas = {"default", "app", "legacy"},
        .tables = {DbTable{.schema = "app", .name = "Item",
                           .columns = {col("id", "uuid"), col("old", "text", true), col("qty", "int4")},
                           .foreign_keys = {{"Item_owner_id_fkey", "owner_id", "default", "User"}},
                           .indexes = {index("Item_qty_idx", {"qty"})}},
                   DbTable{.schema = "legacy", .name = "Gone", .columns = {col("id", "uuid")}}},
        .enums = {DbEnum{.schema = "app", .name = "Mood", .members = {"happy", "sad"}},
                  DbEnum{.schema = "default", .name = "Old", .members = {"x"}}},
        .composites = {DbComposite{.schema = "app", .name = "Dropped", .attributes = {{"a", "int4"}}}},
    };
    // The indexes cover the matching rules. "renamed_qty_idx" has the columns and uniqueness of
    // the old "Item_qty_idx", so a different name alone gives no statement. "Item_qty_key" has the
    // same column but is unique, so it counts as new. "Item__vector__" lists no columns and is
    // passed over.
    DbState after{
        .schemas = {"default", "app", "fresh"},
        .tables = {DbTable{.schema = "app", .name = "Item",
                           .columns = {col("id", "uuid"), col("qty", "int4"), col("note", "text", true),
                                       col("owner_id", "uuid", true), col("__search__", "tsvector", true, true)},
                           .foreign_keys = {{"Item_owner_id_fkey", "owner_id", "default", "User"},
                                            {"Item_maker_id_fkey", "maker_id", "fresh", "Maker"}},
                           .indexes = {index("renamed_qty_idx", {"qty"}), index("Item_qty_key", {"qty"}, true),
                                       index("Item__vector__", {}), index("Item_note_idx", {"note", "qty"})}},
                   DbTable{.schema = "fresh", .name = "Maker",
                           .columns = {col("id", "uuid"), col("name", "text", true), col("__search__", "tsvector", true, true)},
                           .foreign_keys = {{"Maker_item_id_fkey", "item_id", "app", "Item"}},
                           .indexes = {index("Maker_name_idx", {"name"})}}},
        .enums = {DbEnum{.schema = "app", .name = "Mood", .members = {"happy", "it's new"}},
                  DbEnum{.schema = "default", .name = "Level", .members = {"low", "high"}}},
        .domains = {DbDomain{.schema = "default", .name = "Positive", .checks = {"VALUE > 0"}}},
        .composites = {DbComposite{.schema = "fresh", .name = "Dims", .attributes = {{"w", "int4"}, {"h", "int4"}}}},
    };
    // Order carries the dependencies: "fresh" exists before its type and table, and "Maker" before
    // the key that references it. Indexes on the existing "Item" are built CONCURRENTLY, which
    // PostgreSQL refuses inside a transaction block, hence the prefix; the index on the new
    // "Maker" is a plain one. The label 'sad' is gone from "Mood" without a statement, as
    // PostgreSQL has no command to drop an enum label.
    EXPECT_EQ(squash(before, after),
              (std::vector<std::string>{
                  "CREATE SCHEMA IF NOT EXISTS \"fresh\";",
                  "ALTER TYPE \"app\".\"Mood\" ADD VALUE IF NOT EXISTS 'it''s new';",
                  "DO $$ BEGIN CREATE TYPE \"public\".\"Level\" AS ENUM ('low', 'high'); EXCEPTION WHEN duplicate_object THEN "
                  "NULL; END $$;",
                  "DO $$ BEGIN CREATE TYPE \"fresh\".\"Dims\" AS (\"w\" int4, \"h\" int4); EXCEPTION WHEN duplicate_object THEN "
                  "NULL; END $$;",
                  "DROP TYPE IF EXISTS \"app\".\"Dropped\";",
                  "-- TODO: recreate domain \"public\".\"Positive\" (reconstruct DDL from source migrations)",
                  "ALTER TABLE \"app\".\"Item\" ADD COLUMN IF NOT EXISTS \"note\" text;",
                  "ALTER TABLE \"app\".\"Item\" ADD COLUMN IF NOT EXISTS \"owner_id\" uuid;",
                  // Generated only on a new table.
                  "ALTER TABLE \"app\".\"Item\" ADD COLUMN IF NOT EXISTS \"__search__\" tsvector;",
                  "ALTER TABLE \"app\".\"Item\" DROP COLUMN IF EXISTS \"old\";",
                  "CREATE TABLE IF NOT EXISTS \"fresh\".\"Maker\" (\n    \"id\" uuid NOT NULL,\n    \"name\" text,\n"
                  "    \"__search__\" tsvector GENERATED ALWAYS AS (/* see source */) STORED\n);",
                  "ALTER TABLE \"app\".\"Item\" ADD CONSTRAINT \"Item_maker_id_fkey\" FOREIGN KEY (\"maker_id\") REFERENCES "
                  "\"fresh\".\"Maker\"(id);",
                  "[outside] CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS \"Item_qty_key\" ON \"app\".\"Item\" (\"qty\");",
                  "[outside] CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Item_note_idx\" ON \"app\".\"Item\" (\"note\", \"qty\");",
                  "CREATE INDEX IF NOT EXISTS \"Maker_name_idx\" ON \"fresh\".\"Maker\" (\"name\");",
                  "DROP TABLE IF EXISTS \"legacy\".\"Gone\" CASCADE;",
                  "DROP TYPE IF EXISTS \"public\".\"Old\" CASCADE;",
                  "DROP SCHEMA IF EXISTS \"legacy\" CASCADE;",
              }));
}

// PostgreSQL's ALTER TYPE cannot convert stored rows the way this needs, so a changed composite is
// built under a "__new" name, the columns are moved to it, the old type is dropped and the new one
// takes its name.
TEST(DiffStates, ChangedCompositesAreRebuiltAroundTheirColumns) {
    const auto composite = [](std::string schema, std::string name, std::vector<DbCompositeAttr> attributes) {
        return DbComposite{.schema = std::move(schema), .name = std::move(name), .attributes = std::move(attributes)};
    };
    DbState before{.composites = {composite("default", "A", {{"x", "int4"}}), composite("app", "B", {{"y", "text"}}),
                                  composite("default", "Same", {{"n", "int4"}, {"t", "timestamptz"}})}};
    // The two columns name their types in different spellings, one fully quoted and one with a
    // bare schema and an array suffix. Both have to be recognised as uses of the changed
    // composites, or dropping the old types would fail.
    before.tables = {DbTable{.schema = "app", .name = "T",
                             .columns = {col("a", "\"public\".\"A\""), col("bs", "app.\"B\"[]"), col("n", "int4")}}};
    DbState after = before;
    // Columns the squash creates get the final type: nothing to convert.
    after.tables[0].columns.push_back(col("a2", "\"public\".\"A\"", true));
    after.tables.push_back(DbTable{.schema = "app", .name = "New", .columns = {col("a", "\"public\".\"A\"")}});
    // "A" gains an attribute and "B" has one renamed, so both are rebuilt. "Same" is written with
    // the long type names, integer for int4 and timestamp with time zone for timestamptz, and must
    // give no statement.
    after.composites = {composite("default", "A", {{"x", "int4"}, {"z", "text"}}), composite("app", "B", {{"renamed", "text"}}),
                        composite("default", "Same", {{"n", "integer"}, {"t", "timestamp with time zone"}})};
    // The old types are dropped without CASCADE, so a column left unconverted would make the drop
    // fail instead of being lost. The array column "bs" goes through populate_tuples with a NULL
    // of the element type, the single value "a" through populate_tuple. Column "a2" and table
    // "New" come after the renames, because they use the final name "A".
    EXPECT_EQ(squash(before, after),
              (std::vector<std::string>{
                  "DO $$ BEGIN CREATE TYPE \"public\".\"A__new\" AS (\"x\" int4, \"z\" text); EXCEPTION WHEN duplicate_object "
                  "THEN NULL; END $$;",
                  "DO $$ BEGIN CREATE TYPE \"app\".\"B__new\" AS (\"renamed\" text); EXCEPTION WHEN duplicate_object THEN NULL; "
                  "END $$;",
                  "ALTER TABLE \"app\".\"T\" ALTER COLUMN \"a\" TYPE \"public\".\"A__new\" USING "
                  "_zorva.populate_tuple(NULL::\"public\".\"A__new\", to_jsonb(\"a\"));",
                  "ALTER TABLE \"app\".\"T\" ALTER COLUMN \"bs\" TYPE \"app\".\"B__new\"[] USING "
                  "_zorva.populate_tuples(NULL::\"app\".\"B__new\", to_jsonb(\"bs\"));",
                  "DROP TYPE \"app\".\"B\";",
                  "DROP TYPE \"public\".\"A\";",
                  "ALTER TYPE \"public\".\"A__new\" RENAME TO \"A\";",
                  "ALTER TYPE \"app\".\"B__new\" RENAME TO \"B\";",
                  "ALTER TABLE \"app\".\"T\" ADD COLUMN IF NOT EXISTS \"a2\" \"public\".\"A\";",
                  "CREATE TABLE IF NOT EXISTS \"app\".\"New\" (\n    \"a\" \"public\".\"A\" NOT NULL\n);",
              }));
}

// A rebuild spreads through nesting: a composite whose own attributes are unchanged must still be
// rebuilt when one of them has a rebuilt type, since it would otherwise keep depending on the type
// about to be dropped.
TEST(DiffStates, CompositesHoldingARebuiltOneFollowIt) {
    const auto composite = [](std::string schema, std::string name, std::vector<DbCompositeAttr> attributes) {
        return DbComposite{.schema = std::move(schema), .name = std::move(name), .attributes = std::move(attributes)};
    };
    DbState before{.composites = {composite("default", "A", {{"x", "int4"}}), composite("app", "B", {{"a", "\"public\".\"A\""}})}};
    before.tables = {DbTable{.schema = "app", .name = "T", .columns = {col("b", "\"app\".\"B\"")}}};
    DbState after = before;
    // "B" is carried over unchanged and is rebuilt purely because it holds "A". "C" holds an array
    // of "A" and "D" holds "C", so both new types depend on the rebuild, directly or through
    // another; "E" does not.
    after.composites = {composite("default", "A", {{"x", "int4"}, {"z", "text"}}), before.composites[1],
                        composite("default", "C", {{"as", "\"public\".\"A\"[]"}}), composite("default", "D", {{"c", "\"public\".\"C\""}}),
                        composite("default", "E", {{"n", "int4"}})};
    // "E" can be created at once, while "C" and "D" wait for the renames so that they bind to the
    // final "A", with "C" ahead of "D". The old "B" is dropped before the old "A" it contains.
    // "B__new" is declared with "A__new", and PostgreSQL keeps that reference through the rename,
    // so the attribute ends up with type "A".
    EXPECT_EQ(squash(before, after),
              (std::vector<std::string>{
                  "DO $$ BEGIN CREATE TYPE \"public\".\"E\" AS (\"n\" int4); EXCEPTION WHEN duplicate_object THEN NULL; END $$;",
                  "DO $$ BEGIN CREATE TYPE \"public\".\"A__new\" AS (\"x\" int4, \"z\" text); EXCEPTION WHEN duplicate_object "
                  "THEN NULL; END $$;",
                  "DO $$ BEGIN CREATE TYPE \"app\".\"B__new\" AS (\"a\" \"public\".\"A__new\"); EXCEPTION WHEN duplicate_object "
                  "THEN NULL; END $$;",
                  "ALTER TABLE \"app\".\"T\" ALTER COLUMN \"b\" TYPE \"app\".\"B__new\" USING "
                  "_zorva.populate_tuple(NULL::\"app\".\"B__new\", to_jsonb(\"b\"));",
                  "DROP TYPE \"app\".\"B\";",
                  "DROP TYPE \"public\".\"A\";",
                  "ALTER TYPE \"public\".\"A__new\" RENAME TO \"A\";",
                  "ALTER TYPE \"app\".\"B__new\" RENAME TO \"B\";",
                  "DO $$ BEGIN CREATE TYPE \"public\".\"C\" AS (\"as\" \"public\".\"A\"[]); EXCEPTION WHEN duplicate_object THEN "
                  "NULL; END $$;",
                  "DO $$ BEGIN CREATE TYPE \"public\".\"D\" AS (\"c\" \"public\".\"C\"); EXCEPTION WHEN duplicate_object THEN "
                  "NULL; END $$;",
              }));
}

// A label containing $$ would end a block quoted with $$ early, so the block takes the tag $z$
// instead. The label itself stays 'a$$b', because dollar signs need no escaping in a quoted
// literal.
TEST(DiffStates, LabelsHoldingDollarQuotesKeepTheBlockIntact) {
    const DbState after{.enums = {DbEnum{.schema = "default", .name = "E", .members = {"a$$b"}}}};
    EXPECT_EQ(squash(DbState{}, after),
              (std::vector<std::string>{"DO $z$ BEGIN CREATE TYPE \"public\".\"E\" AS ENUM ('a$$b'); EXCEPTION WHEN "
                                        "duplicate_object THEN NULL; END $z$;"}));
}

}  // namespace
