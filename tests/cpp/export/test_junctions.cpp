// Junction tables and the foreign keys of their target columns.
#include <gtest/gtest.h>

#include <string>

#include "builders.hpp"
#include "canned_compiler.hpp"
#include "core/export/junctions.hpp"
#include "core/export/link_targets.hpp"

namespace {

using namespace zorva::export_;
using namespace zorva::testing::build;
using zorva::testing::CannedCompiler;

TEST(JunctionTables, MultiLinkTable) {
    const TypeDescriptor user = type("default", "user");
    std::string out;
    // `user` is a reserved word in Postgres, so the table name works only because it is quoted.
    // The target column has no foreign key here; those come as separate `ALTER TABLE` statements
    // from `junction_fk_constraints`, so a table can be created before the one it points to. The
    // primary key starts with `source` and is no help when looking rows up by target, hence the
    // extra index.
    emit_one_junction_table(schema_of({user}), user, "friends", std::nullopt, false, false, out);
    EXPECT_EQ(out,
              "CREATE TABLE \"public\".\"user.friends\" (\n"
              "    source uuid NOT NULL REFERENCES \"public\".\"user\"(id) ON DELETE CASCADE,\n"
              "    target uuid NOT NULL,\n"
              "    PRIMARY KEY (source, target)\n);\n\n"
              "CREATE INDEX IF NOT EXISTS \"user.friends__target_idx\" ON \"public\".\"user.friends\" (\"target\");\n\n"
              "CREATE OR REPLACE TRIGGER zorva_cache_invalidate\n"
              "    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON \"public\".\"user.friends\"\n"
              "    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();\n\n");
}

TEST(JunctionTables, ExclusiveSingleLinkThroughAJunctionType) {
    // Only the exact name `id` is left out of the junction table. `Id` differs in case and stays
    // as a column. The optional `we"ight` comes out without `NOT NULL`.
    TypeDescriptor scored = type("app", "Scored", {prop("id", "uuid"), prop("Id", "int4"), prop("we\"ight", "float8", true)});
    scored.junction = true;
    TypeDescriptor owner = type("app", "Item");
    std::string out;
    // With both flags set, the key is `source` alone, so a source has at most one row, and `UNIQUE
    // (target)` lets a target be used once. That constraint already brings an index on target, so
    // no `CREATE INDEX` is written before the trigger.
    emit_one_junction_table(schema_of({scored, owner}), owner, "best", "app::Scored", true, true, out);
    EXPECT_EQ(out.substr(0, out.find("CREATE OR REPLACE TRIGGER")),
              "CREATE TABLE \"app\".\"Item.best\" (\n"
              "    source uuid NOT NULL REFERENCES \"app\".\"Item\"(id) ON DELETE CASCADE,\n"
              "    target uuid NOT NULL,\n"
              "    \"Id\" int4 NOT NULL,\n"
              "    \"we\"\"ight\" float8,\n"
              "    PRIMARY KEY (source),\n    UNIQUE (target)\n);\n\n");
}

// The junction type's indexes are over the junction table's columns, named after that table; the
// one on `target` every junction table gets is written once, or gives way to a declared one of
// its name.
TEST(JunctionTables, IndexesOnTargetAndThoseOfTheJunctionType) {
    TypeDescriptor scored = type("app", "Scored", {prop("id", "uuid"), prop("weight", "float8"), prop("note", "text", true)});
    scored.junction = true;
    // The first entry repeats the index each junction table gets on target and must not be written
    // twice. The third sits at position 2, hence `Item.best__expr2_idx`, and its `unless` becomes
    // `WHERE NOT (...)`. The last two name columns the table does not hold.
    scored.indexes = {IndexDescriptor{.pointers = {"target"}},
                      IndexDescriptor{.pointers = {"weight", "source"}, .unique = true},
                      IndexDescriptor{.expression = "str_lower(.note)", .unless = ".weight > 1"},
                      IndexDescriptor{.pointers = {"id"}},
                      IndexDescriptor{.pointers = {"nope"}}};
    TypeDescriptor owner = type("app", "Item");
    CannedCompiler compiler;
    compiler.expressions = {{"str_lower(.note)", "lower(\"note\")"}, {".weight > 1", "(\"weight\" > 1)"}};
    const auto schema = schema_of({scored, owner});
    std::string out;
    emit_one_junction_table(schema, owner, "best", "app::Scored", false, false, out, compiler);
    const auto from = out.find("CREATE INDEX");
    EXPECT_EQ(out.substr(from, out.find("CREATE OR REPLACE TRIGGER") - from),
              "CREATE INDEX IF NOT EXISTS \"Item.best__target_idx\" ON \"app\".\"Item.best\" (\"target\");\n"
              "CREATE UNIQUE INDEX IF NOT EXISTS \"Item.best__weight_source_idx\" ON \"app\".\"Item.best\" (\"weight\", "
              "\"source\");\n"
              "CREATE INDEX IF NOT EXISTS \"Item.best__expr2_idx\" ON \"app\".\"Item.best\" (lower(\"note\")) WHERE NOT "
              "((\"weight\" > 1));\n\n");
    // The junction table has no id column, nor any other the type does not hold.
    const auto listed = junction_indexes(schema, "Item.best", "app::Scored", false, compiler);
    // Five entries: the target index, then the four other declared ones. The two that cannot be
    // built stay in the list with their names but without a body, and no statement is written for
    // them.
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_TRUE(listed[0].on_target);
    EXPECT_EQ(listed[3].name, "Item.best__id_idx");
    EXPECT_FALSE(listed[3].body.has_value());
    EXPECT_FALSE(listed[4].body.has_value());

    // A unique index of the same name stands in its place; an exclusive link's unique target
    // key serves, and it is left out.
    scored.indexes = {IndexDescriptor{.pointers = {"target"}, .unique = true}};
    // The declared unique index replaces the ordinary one instead of joining it, so the list has
    // one entry, and it is not marked `on_target`.
    const auto replaced = junction_indexes(schema_of({scored, owner}), "Item.best", "app::Scored", false, compiler);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_TRUE(replaced[0].unique);
    EXPECT_FALSE(replaced[0].on_target);
    EXPECT_TRUE(junction_indexes(schema_of({owner}), "Item.best", std::nullopt, true).empty());

    // Named after the junction table, capped as every index name is.
    const std::string long_table(60, 't');
    // The full name would be 60 + 5 + 12 = 77 characters, for the table, `.best` and
    // `__target_idx`. Postgres keeps 63 bytes of an identifier, so the name is cut to its first 54
    // characters, an underscore and 8 more characters.
    const auto capped = junction_indexes(schema_of({owner}), long_table + ".best", std::nullopt, false);
    ASSERT_EQ(capped.size(), 1u);
    EXPECT_EQ(capped[0].name.size(), 63u);
    EXPECT_TRUE(capped[0].name.starts_with(long_table.substr(0, 54) + "_"));
}

TEST(JunctionTables, ThroughNamingANonJunctionTypeAddsNothing) {
    TypeDescriptor first = type("app", "Scored", {prop("w", "int4")});  // first of that name, not a junction type
    TypeDescriptor second = first;
    second.junction = true;
    const TypeDescriptor owner = type("app", "Item");
    std::string out;
    // The lookup stops at the first type called `app::Scored`, which is no junction type. The
    // second one would have added `w`, so its absence shows that the search does not go on to a
    // later match.
    emit_one_junction_table(schema_of({first, second, owner}), owner, "s", "app::Scored", false, false, out);
    EXPECT_EQ(out.find("\"w\""), std::string::npos);
}

TEST(JunctionTables, ForeignKeysInWalkOrder) {
    TypeDescriptor post = type("default", "Post");
    // `single` is stored as a column of `Post` and has no junction table, so it gives no key.
    // `via` goes through a type and does have one. Its source-side policy of deleting the target
    // shows in the key as a check deferred to the end of the transaction.
    post.links = {link_to("single", "default::Tag"), link_to("via", "default::Tag", {source_side(DeleteAction::DeleteTarget)})};
    post.links[1].through = "default::Tagging";
    // `things` points at an interface, which has no table of its own to reference, and `lost` at a
    // type that does not exist; neither gets a key. `tags` has no policy and ends in `RESTRICT`,
    // while allowing deletion on the target side gives `kept` `CASCADE`, which removes the
    // junction row with its target.
    post.multilinks = {multi("tags", "default::Tag"), multi("things", "default::Named"), multi("lost", "default::Gone"),
                       multi("kept", "default::Tag", {target_side(DeleteAction::Allow)})};
    TypeDescriptor tag = type("default", "Tag");
    tag.interfaces = {"default::Named"};
    const auto schema = schema_of({post, tag, interface_type("default", "Named")});
    const auto keys = junction_fk_constraints(schema, table_map(schema));
    // Multi links are walked before single links through a type, so `via` comes last although it
    // is declared first. The constraint name joins table and link with an underscore,
    // `Post_tags_target_fkey`, where the table name has a dot.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], (JunctionForeignKey{"default", "Post.tags", "Post_tags_target_fkey",
                                           "ALTER TABLE \"public\".\"Post.tags\" ADD CONSTRAINT \"Post_tags_target_fkey\" "
                                           "FOREIGN KEY (target) REFERENCES \"public\".\"Tag\"(id) ON DELETE RESTRICT;"}));
    EXPECT_EQ(keys[1].junction, "Post.kept");
    EXPECT_TRUE(keys[1].ddl.ends_with("(id) ON DELETE CASCADE;"));
    EXPECT_EQ(keys[2].junction, "Post.via");
    EXPECT_TRUE(keys[2].ddl.ends_with("(id) DEFERRABLE INITIALLY DEFERRED;"));
}

}  // namespace
