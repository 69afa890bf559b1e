// What the database holds and the schema no longer implies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diff_support.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing;
using namespace zorva::testing::build;

// A check is dropped only if its name looks generated: some text, an underscore, eight hex digits
// of either case, then _check. The state starts as the one the schema implies, so the planted
// names are the only difference.
TEST(DiffRemovals, OnlyGeneratedCheckNamesAreDropped) {
    const auto schema = schema_of({type("default", "orders", {id_prop(), prop("price", "int8")})});
    DbState current = schema_to_db_state(schema);
    ASSERT_EQ(current.tables.size(), 1u);
    // Of the six, orders_1a2b3c4d_check and orders_1A2B3C4D_check match. orders_price_check and
    // my_check have no hex part, _1a2b3c4d_check has nothing before its first underscore, and
    // orders_1a2b3c4_check has seven digits where eight are needed, so those four must stay.
    current.tables[0].checks = {{"orders_1a2b3c4d_check"}, {"orders_price_check"}, {"my_check"}, {"orders_1A2B3C4D_check"},
                                {"_1a2b3c4d_check"}, {"orders_1a2b3c4_check"}};
    const auto steps = steps_of(schema, current);
    ASSERT_EQ(steps.size(), 1u);
    // The suffix #checks keeps this step apart from one for the table's foreign keys, whose key is
    // the bare table name.
    EXPECT_EQ(steps[0].key, OpKey(OpKey::ForeignKey{"default", "orders#checks"}));
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    EXPECT_EQ(steps[0].object_desc, "object type 'default::orders'");
    EXPECT_EQ(sqls(steps[0]),
              (std::vector<std::string>{"ALTER TABLE \"public\".\"orders\" DROP CONSTRAINT IF EXISTS \"orders_1a2b3c4d_check\";",
                                        "ALTER TABLE \"public\".\"orders\" DROP CONSTRAINT IF EXISTS \"orders_1A2B3C4D_check\";"}));
}

TEST(DiffRemovals, ARemovedTypeDropsItsTableAndJunctionTablesThenItsModule) {
    TypeDescriptor post = type("blog", "Post", {id_prop()});
    post.multilinks = {multi("tags", "default::Tag")};
    // The old state has Post and Tag, the first new schema Tag alone, so each step of that diff
    // belongs to Post, its junction table or its module.
    const DbState current = schema_to_db_state(schema_of({post, type("default", "Tag", {id_prop()})}));
    ASSERT_EQ(current.schemas, (std::vector<std::string>{"blog", "default"}));
    const auto steps = steps_of(schema_of({type("default", "Tag", {id_prop()})}), current);
    // Tables go before the schema that holds them, and the junction table gets a step of its own
    // although its link was declared inside Post.
    EXPECT_EQ(outline(steps), (std::vector<std::string>{"drop object type 'blog::Post'", "drop object type 'blog::Post.tags'",
                                                        "drop module 'blog'"}));
    EXPECT_EQ(steps[0].key, OpKey(OpKey::Table{"blog", "Post"}));
    EXPECT_EQ(all_sqls(steps), (std::vector<std::string>{"DROP TABLE IF EXISTS \"blog\".\"Post\" CASCADE;",
                                                         "DROP TABLE IF EXISTS \"blog\".\"Post.tags\" CASCADE;",
                                                         "DROP SCHEMA IF EXISTS \"blog\" CASCADE;"}));

    // The schema of the module default is never dropped.
    const auto emptied = all_sqls(steps_of(schema_of(SchemaLists{}), current));
    // Three tables, Post, Post.tags and Tag, and the one schema blog make four statements. Only
    // the last is pinned, since the schema must follow its tables.
    EXPECT_EQ(emptied.size(), 4u);
    EXPECT_EQ(emptied.back(), "DROP SCHEMA IF EXISTS \"blog\" CASCADE;");
}

TEST(DiffRemovals, KeysToTargetsThatBecamePolymorphic) {
    TypeDescriptor owner = type("default", "Owner", {id_prop()});
    owner.links = {link_to("pet", "default::Pet")};
    owner.multilinks = {multi("toys", "default::Pet")};
    TypeDescriptor pet = type("default", "Pet", {id_prop()});
    DbState current = schema_to_db_state(schema_of({owner, pet}));
    // A key of the same name to a table no type has stays.
    current.tables.push_back(DbTable{.schema = "default", .name = "Other",
                                     .foreign_keys = {{"Owner_pet_fkey", "pet_id", "default", "Legacy"}}});
    // Dog is the only change to the declared types. With it Pet has a subtype, and the keys that
    // tie pet and toys to Pet's table must both go while the links themselves remain.
    TypeDescriptor dog = type("default", "Dog", {id_prop()});
    dog.bases = {"default::Pet"};
    auto steps = steps_of(schema_of({owner, pet, dog}), current);
    // Dog's new table and the undeclared table Other are not under test here, so only steps keyed
    // by Owner and Owner.toys are kept.
    std::erase_if(steps, [](const MigrationStep& s) { return s.key != OpKey(OpKey::ForeignKey{"default", "Owner"}) &&
                                                             s.key != OpKey(OpKey::ForeignKey{"default", "Owner.toys"}); });
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    EXPECT_EQ(steps[0].object_desc, "object type 'default::Owner'");
    EXPECT_EQ(all_sqls(steps),
              (std::vector<std::string>{
                  "ALTER TABLE \"public\".\"Owner\" DROP CONSTRAINT IF EXISTS \"Owner_pet_fkey\";",
                  "ALTER TABLE \"public\".\"Owner.toys\" DROP CONSTRAINT IF EXISTS \"Owner_toys_target_fkey\";"}));
}

TEST(DiffRemovals, EnumsCompositesDomainsAndSequences) {
    SchemaLists lists;
    lists.scalars = {ScalarDescriptor{.name = "Kept", .module = "default", .pg_type = "int8"}};
    const auto schema = schema_of(std::move(lists));
    DbState current = schema_to_db_state(schema);
    current.enums = {DbEnum{"default", "Mood", {"sad"}}};
    current.composites = {DbComposite{"shop", "Point_t", {{"x", "integer"}}}};
    current.domains.push_back(DbDomain{"default", "Gone", {}});
    // Kept stopped being a sequence; abc keeps its whole name.
    current.sequences = {DbSequence{"default", "Kept_seq"}, DbSequence{"default", "abc"}};
    const auto steps = steps_of(schema, current);
    EXPECT_EQ(outline(steps),
              (std::vector<std::string>{"drop scalar type 'default::Mood'", "drop tuple type 'shop::Point_t'",
                                        "drop scalar type 'default::Gone'", "drop scalar type 'default::Kept'",
                                        "drop scalar type 'default::abc'"}));
    // The suffix _seq is cut off to find the scalar's name, so Kept_seq is filed under Kept. A
    // name without it, such as abc, is used as it is.
    EXPECT_EQ(steps[3].key, OpKey(OpKey::Scalar{"default", "Kept"}));
    // Enums and domains are dropped with CASCADE, composites and sequences without it, so
    // PostgreSQL refuses the latter two while something still depends on them.
    EXPECT_EQ(all_sqls(steps), (std::vector<std::string>{"DROP TYPE IF EXISTS \"public\".\"Mood\" CASCADE;",
                                                         "DROP TYPE IF EXISTS \"shop\".\"Point_t\";",
                                                         "DROP DOMAIN IF EXISTS \"public\".\"Gone\" CASCADE;",
                                                         "DROP SEQUENCE IF EXISTS \"public\".\"Kept_seq\";",
                                                         "DROP SEQUENCE IF EXISTS \"public\".\"abc\";"}));
}

TEST(DiffRemovals, ARemovalUnderAnEarlierKeyJoinsThatStep) {
    SchemaLists lists;
    lists.scalars = {ScalarDescriptor{.name = "x", .module = "default", .pg_type = "int8"}};
    DbState current;
    current.sequences = {DbSequence{"default", "x_seq"}};
    // Creating the domain x and dropping x_seq share the key Scalar{default, x}. The step keeps
    // the verb of the creation, and the drop comes after it in the same list of statements.
    const auto steps = steps_of(schema_of(std::move(lists)), current);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].verb, Verb::Create);
    EXPECT_EQ(steps[0].object_desc, "scalar type 'default::x'");
    EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{"DO $do$ BEGIN CREATE DOMAIN \"public\".\"x\" AS int8; EXCEPTION WHEN "
                                                        "duplicate_object THEN NULL; END $do$;",
                                                        "DROP SEQUENCE IF EXISTS \"public\".\"x_seq\";"}));
}

}  // namespace
