// Junction tables and the foreign keys of their target columns.
#include <gtest/gtest.h>

#include <string>

#include "builders.hpp"
#include "core/export/junctions.hpp"
#include "core/export/link_targets.hpp"

namespace {

using namespace zorva::export_;
using namespace zorva::testing::build;

TEST(JunctionTables, MultiLinkTable) {
    const TypeDescriptor user = type("default", "user");
    std::string out;
    emit_one_junction_table(schema_of({user}), user, "friends", std::nullopt, false, false, out);
    EXPECT_EQ(out,
              "CREATE TABLE \"public\".\"user.friends\" (\n"
              "    source uuid NOT NULL REFERENCES \"public\".\"user\"(id) ON DELETE CASCADE,\n"
              "    target uuid NOT NULL,\n"
              "    PRIMARY KEY (source, target)\n);\n\n"
              "CREATE OR REPLACE TRIGGER zorva_cache_invalidate\n"
              "    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON \"public\".\"user.friends\"\n"
              "    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();\n\n");
}

TEST(JunctionTables, ExclusiveSingleLinkThroughAJunctionType) {
    TypeDescriptor scored = type("app", "Scored", {prop("id", "uuid"), prop("Id", "int4"), prop("we\"ight", "float8", true)});
    scored.junction = true;
    TypeDescriptor owner = type("app", "Item");
    std::string out;
    emit_one_junction_table(schema_of({scored, owner}), owner, "best", "app::Scored", true, true, out);
    EXPECT_EQ(out.substr(0, out.find("CREATE OR REPLACE TRIGGER")),
              "CREATE TABLE \"app\".\"Item.best\" (\n"
              "    source uuid NOT NULL REFERENCES \"app\".\"Item\"(id) ON DELETE CASCADE,\n"
              "    target uuid NOT NULL,\n"
              "    \"Id\" int4 NOT NULL,\n"
              "    \"we\"\"ight\" float8,\n"
              "    PRIMARY KEY (source),\n    UNIQUE (target)\n);\n\n");
}

TEST(JunctionTables, ThroughNamingANonJunctionTypeAddsNothing) {
    TypeDescriptor first = type("app", "Scored", {prop("w", "int4")});  // first of that name, not a junction type
    TypeDescriptor second = first;
    second.junction = true;
    const TypeDescriptor owner = type("app", "Item");
    std::string out;
    emit_one_junction_table(schema_of({first, second, owner}), owner, "s", "app::Scored", false, false, out);
    EXPECT_EQ(out.find("\"w\""), std::string::npos);
}

TEST(JunctionTables, ForeignKeysInWalkOrder) {
    TypeDescriptor post = type("default", "Post");
    post.links = {link_to("single", "default::Tag"), link_to("via", "default::Tag", {source_side(DeleteAction::DeleteTarget)})};
    post.links[1].through = "default::Tagging";
    post.multilinks = {multi("tags", "default::Tag"), multi("things", "default::Named"), multi("lost", "default::Gone"),
                       multi("kept", "default::Tag", {target_side(DeleteAction::Allow)})};
    TypeDescriptor tag = type("default", "Tag");
    tag.interfaces = {"default::Named"};
    const auto schema = schema_of({post, tag, interface_type("default", "Named")});
    const auto keys = junction_fk_constraints(schema, table_map(schema));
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
