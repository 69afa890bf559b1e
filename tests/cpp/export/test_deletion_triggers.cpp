// The row triggers of deletion policies.
#include <gtest/gtest.h>

#include <string>

#include "builders.hpp"
#include "core/export/deletion_triggers.hpp"
#include "core/export/link_targets.hpp"
#include "core/export/names.hpp"

namespace {

using namespace zorva::export_;
using namespace zorva::testing::build;
using A = zorva::schema::DeleteAction;

// Pins the SQL that deletion policies turn into, by building small schemas, running the trigger
// generators and comparing table, name and DDL with literal text. This helper pairs a schema with
// the table map made from that same schema, so generated statements refer to tables the schema
// really has. The tests read results by position, which makes the order of the infos part of what
// is checked. Expected names are recomputed from the same body text as the DDL, so editing a body
// changes the trigger name along with it.
std::vector<DeletionTriggerInfo> all(const zorva::schema::SchemaDescriptor& schema) {
    return deletion_policy_trigger_infos(schema, table_map(schema));
}

TEST(DeletionTriggers, NoPolicyNoTrigger) {
    TypeDescriptor post = type("default", "Post");
    // Neither pointer names a policy, and the target type is in the schema, so the empty result
    // comes from the absence of policies and not from a target without a table.
    post.links = {link_to("author", "default::User")};
    post.multilinks = {multi("tags", "default::User")};
    EXPECT_TRUE(all(schema_of({post, type("default", "User")})).empty());
}

TEST(DeletionTriggers, LinkSourceDeleteTarget) {
    TypeDescriptor post = type("default", "Post");
    post.links = {link_to("cover", "default::Image", {source_side(A::DeleteTarget)})};
    const auto infos = all(schema_of({post, type("default", "Image")}));
    ASSERT_EQ(infos.size(), 1u);
    // A link is stored in a column named after it plus _id, and module default is written as
    // schema public: cover becomes OLD."cover_id".
    const std::string body = "    DELETE FROM \"public\".\"Image\" WHERE id = OLD.\"cover_id\";";
    // After the row goes: the target's deletion must not reach back to the row being deleted.
    const TriggerName name = trigger_names("default", "Post", "cover", "del_target after", body);
    // The info keeps the module name as the schema spells it; only the DDL translates default to
    // public.
    EXPECT_EQ(infos[0].module, "default");
    EXPECT_EQ(infos[0].table, "Post");
    EXPECT_EQ(infos[0].name, name.name);
    // The function must precede the trigger that executes it, and both carry the same name.
    // PostgreSQL ignores what an AFTER row trigger returns, so RETURN NULL does not cancel
    // anything.
    EXPECT_EQ(infos[0].ddl,
              "CREATE OR REPLACE FUNCTION \"public\".\"" + name.name + "\"()\nRETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n" +
                  body + "\n    RETURN NULL;\nEND;\n$$;\n\nCREATE TRIGGER \"" + name.name +
                  "\"\nAFTER DELETE ON \"public\".\"Post\"\nFOR EACH ROW EXECUTE FUNCTION \"public\".\"" + name.name +
                  "\"();\n\n");
}

TEST(DeletionTriggers, LinkSourceOrphanOverEveryImplementor) {
    TypeDescriptor post = type("blog", "Post");
    post.links = {link_to("cover", "blog::Media", {source_side(A::DeleteTargetIfOrphan)})};
    TypeDescriptor image = type("blog", "Image");
    image.interfaces = {"blog::Media"};
    TypeDescriptor video = type("blog", "Video");
    video.interfaces = {"blog::Media"};
    const auto schema = schema_of({post, interface_type("blog", "Media"), image, video});
    // An interface has no table of its own to delete from, so the single trigger on Post must
    // reach the tables of both implementors.
    const auto infos = link_source_trigger_infos(schema, table_map(schema));
    ASSERT_EQ(infos.size(), 1u);
    // With two posts sharing one cover, deleting the first finds the other and keeps the target;
    // deleting the second finds none and runs both DELETEs. The one aimed at the table that lacks
    // the id simply matches no row.
    EXPECT_NE(infos[0].ddl.find("BEGIN\n    IF NOT EXISTS (\n        SELECT 1 FROM \"blog\".\"Post\" WHERE \"cover_id\" = "
                                "OLD.\"cover_id\" AND id != OLD.id\n    ) THEN\n"
                                "        DELETE FROM \"blog\".\"Image\" WHERE id = OLD.\"cover_id\";\n"
                                "        DELETE FROM \"blog\".\"Video\" WHERE id = OLD.\"cover_id\";\n    END IF;\n"
                                "    RETURN NULL;"),
              std::string::npos)
        << infos[0].ddl;
}

TEST(DeletionTriggers, JunctionSourceOrphanThenTargetDeleteSource) {
    TypeDescriptor post = type("default", "Post");
    // Policies on both ends of one multilink give two separate triggers on the same junction
    // table, the source side first.
    post.multilinks = {multi("tags", "default::Tag",
                             {source_side(A::DeleteTargetIfOrphan), target_side(A::DeleteSource)})};
    const auto infos = all(schema_of({post, type("default", "Tag")}));
    ASSERT_EQ(infos.size(), 2u);
    // On the junction, once the source is gone: a link written away leaves the target alone.
    const std::string orphan_body =
        "    IF NOT EXISTS (SELECT 1 FROM \"public\".\"Post\" WHERE id = OLD.source) THEN\n"
        "        DELETE FROM \"public\".\"Tag\" WHERE id = OLD.target\n"
        "          AND NOT EXISTS (SELECT 1 FROM \"public\".\"Post.tags\" WHERE target = OLD.target);\n"
        "    END IF;";
    // The body is part of the digest input. Take a tag shared by two posts: once the first post is
    // gone its junction row fires the check, but the second post's row still has that target, so
    // the tag stays.
    EXPECT_EQ(infos[0].name, "Post_tags_del_orphan_" + short_hash({"Post", "tags", "del_orphan", orphan_body}, 8));
    EXPECT_EQ(infos[0].table, "Post.tags");
    EXPECT_NE(infos[0].ddl.find("BEGIN\n" + orphan_body + "\n    RETURN NULL;"), std::string::npos);
    EXPECT_NE(infos[0].ddl.find("\nAFTER DELETE ON \"public\".\"Post.tags\"\n"), std::string::npos);

    const std::string source_body = "    DELETE FROM \"public\".\"Post\" WHERE id = OLD.source;";
    const TriggerName name = trigger_names("default", "Post", "tags", "del_source", source_body);
    // Comparing the whole struct covers all four fields at once. The qualified name already brings
    // its schema and quotes, while the bare name is quoted here by hand.
    EXPECT_EQ(infos[1], (DeletionTriggerInfo{
                            "default", "Post.tags", name.name,
                            "CREATE OR REPLACE FUNCTION " + name.qualified +
                                "()\nRETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n" + source_body +
                                "\n    RETURN NULL;\nEND;\n$$;\n\nCREATE TRIGGER \"" + name.name +
                                "\"\nAFTER DELETE ON \"public\".\"Post.tags\"\nFOR EACH ROW EXECUTE FUNCTION " +
                                name.qualified + "();\n\n"}));
}

TEST(DeletionTriggers, TargetsWithoutTablesStillDeleteTheSource) {
    TypeDescriptor post = type("default", "Post");
    // No table stands behind default::Gone, so both source-side policies have nothing to delete
    // and yield no trigger. The target-side policy deletes from Post, which does exist, and
    // accounts for the one remaining info.
    post.links = {link_to("gone", "default::Gone", {source_side(A::DeleteTarget)})};
    post.multilinks = {multi("lost", "default::Gone", {source_side(A::DeleteTarget), target_side(A::DeleteSource)})};
    const auto infos = all(schema_of({post}));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].table, "Post.lost");
}

TEST(DeletionTriggers, InterfaceLinkRestrictEscapesTheOwnerName) {
    TypeDescriptor owner = type("default", "O'Brien 100%");
    // Without a policy the link restricts deletion. One foreign key cannot reference the tables of
    // both implementors, so each of them gets a trigger that does the checking.
    owner.links = {link_to("pet", "default::Pet")};
    TypeDescriptor cat = type("default", "Cat");
    cat.interfaces = {"default::Pet"};
    TypeDescriptor dog = type("default", "Dog");
    dog.interfaces = {"default::Pet"};
    const auto infos = interface_link_trigger_infos(schema_of({interface_type("default", "Pet"), owner, cat, dog}));
    ASSERT_EQ(infos.size(), 2u);
    // The same name is escaped in three ways. As an identifier it stays as it is, in a string
    // literal the quote is doubled, and inside the format pattern the percent sign is doubled too,
    // so that 100%% prints as 100%. The message is joined with || and needs no doubled percent.
    const std::string body =
        "    IF EXISTS (SELECT 1 FROM \"public\".\"O'Brien 100%\" WHERE \"pet_id\" = OLD.id) THEN\n"
        "        RAISE foreign_key_violation\n"
        "          USING MESSAGE = 'update or delete on table \"' || TG_TABLE_NAME || '\" violates foreign key constraint "
        "on table O''Brien 100%',\n"
        "                DETAIL = format('Key (id)=(%s) is still referenced from table \"O''Brien 100%%\".', OLD.id);\n"
        "    END IF;";
    // The name shows the owner and the link in their raw spelling, because it is used only as a
    // quoted identifier; the kind ifl_restrict goes into the digest alone.
    const std::string name = "_ifl_O'Brien 100%_pet_" + short_hash({"Cat", "O'Brien 100%", "pet", "ifl_restrict", body}, 8);
    // A BEFORE DELETE trigger has to return OLD when it finds no reference: returning NULL would
    // silently skip the deletion of the row.
    EXPECT_EQ(infos[0], (DeletionTriggerInfo{"default", "Cat", name,
                                             "CREATE OR REPLACE FUNCTION \"public\".\"" + name +
                                                 "\"()\nRETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n" + body +
                                                 "\n    RETURN OLD;\nEND;\n$$;\n\nCREATE TRIGGER \"" + name +
                                                 "\"\nBEFORE DELETE ON \"public\".\"Cat\"\nFOR EACH ROW EXECUTE FUNCTION "
                                                 "\"public\".\"" +
                                                 name + "\"();\n\n"}));
    EXPECT_EQ(infos[1].table, "Dog");
    EXPECT_NE(infos[1].name, infos[0].name);  // the implementor's table enters the digest
}

TEST(DeletionTriggers, InterfaceLinkAllowDeferredBySourceDeletion) {
    TypeDescriptor owner = type("default", "Owner");
    // The source side deletes the pet along with its owner, so the pet's deletion can happen
    // inside that of the owner. Deferring the UPDATE to the end of the transaction keeps it from
    // touching an owner row that is still being deleted.
    owner.links = {link_to("pet", "default::Pet", {target_side(A::Allow), source_side(A::DeleteTarget)})};
    owner.multilinks = {multi("pets", "default::Pet", {target_side(A::DeleteSource)})};
    TypeDescriptor cat = type("default", "Cat");
    cat.interfaces = {"default::Pet"};
    const auto infos = interface_link_trigger_infos(schema_of({interface_type("default", "Pet"), owner, cat}));
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_NE(infos[0].ddl.find("BEGIN\n    UPDATE \"public\".\"Owner\" SET \"pet_id\" = NULL WHERE \"pet_id\" = OLD.id;\n"
                                "    RETURN NULL;\nEND;\n$$;\n\nCREATE CONSTRAINT TRIGGER \""),
              std::string::npos)
        << infos[0].ddl;
    // PostgreSQL accepts DEFERRABLE only on constraint triggers, and those must be AFTER and FOR
    // EACH ROW, which is why this body returns NULL and not OLD.
    EXPECT_NE(infos[0].ddl.find("\nAFTER DELETE ON \"public\".\"Cat\"\nDEFERRABLE INITIALLY DEFERRED\nFOR EACH ROW"),
              std::string::npos);
    // For a multilink only the junction rows are removed here. Deleting the source is left to the
    // del_source trigger on the junction table, which those removals fire.
    EXPECT_NE(infos[1].ddl.find("BEGIN\n    DELETE FROM \"public\".\"Owner.pets\" WHERE \"target\" = OLD.id;\n    RETURN OLD;"),
              std::string::npos)
        << infos[1].ddl;
}

}  // namespace
