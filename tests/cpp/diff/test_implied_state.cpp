/*
 * Checks the database state that a schema implies. The tests build type descriptors in memory,
 * pass them through schema_to_db_state and compare the resulting tables, keys, indexes, triggers
 * and functions with written-out values. Where expressions or function bodies matter, a canned
 * compiler supplies their SQL, and removing an entry from it plays the part of a failed
 * compilation. The remaining tests cover the pieces around that state: the DDL hash, the expected
 * trigger map, the required extensions and the test for changed schema content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/diff/ddl_hash.hpp"
#include "core/diff/definition_hash.hpp"
#include "core/diff/expected_triggers.hpp"
#include "core/diff/extensions.hpp"
#include "core/diff/implied_state.hpp"
#include "core/diff/schema_changed.hpp"
#include "core/export/exclusive_triggers.hpp"
#include "core/export/functions.hpp"
#include "core/export/link_targets.hpp"
#include "diff_support.hpp"
#include "export/kitchen_sink.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing::build;
using zorva::testing::CannedCompiler;

// The name is the table's, not the type's: a type Post stored in "posts" is found only as "posts".
// The pointer leads into the given state, so it must not outlive it, and it is null when no table
// matches. Callers that dereference it at once count on the table being there.
const DbTable* table_named(const DbState& state, std::string_view module, std::string_view name) {
    for (const auto& t : state.tables) {
        if (t.schema == module && t.name == name) return &t;
    }
    return nullptr;
}

// Order and duplicates are kept, so comparing the result with a list also checks the order of the
// keys and that none is added twice.
std::vector<std::string> fk_names(const DbTable& t) {
    std::vector<std::string> out;
    for (const auto& k : t.foreign_keys) out.push_back(k.constraint_name);
    return out;
}

std::vector<std::string> index_names(const DbTable& t) {
    std::vector<std::string> out;
    for (const auto& i : t.indexes) out.push_back(i.name);
    return out;
}

// Names alone are enough where a test is about which columns exist and in what order, not about
// their types or defaults.
std::vector<std::string> column_names(const DbTable& t) {
    std::vector<std::string> out;
    for (const auto& c : t.columns) out.push_back(c.name);
    return out;
}

TEST(DdlHash, FirstEightBytesOfTheSha256InLowerCaseHex) {
    // Sixteen hex digits are eight bytes, a quarter of the 32-byte digest. The literals pin the
    // format itself: the kitchen sink test below calls ddl_hash for its expected values and would
    // not notice a change of it.
    EXPECT_EQ(ddl_hash(""), "e3b0c44298fc1c14");
    EXPECT_EQ(ddl_hash("abc"), "ba7816bf8f01cfea");
}

TEST(ImpliedState, EnumsAndScalarsOnly) {
    SchemaLists lists;
    lists.enums = {EnumDescriptor{.name = "Status", .module = "shop", .members = {"a", "b"}}};
    lists.scalars = {ScalarDescriptor{.name = "Ticket", .module = "default", .pg_type = "int8", .is_sequence = true},
                     ScalarDescriptor{.name = "Positive", .module = "app", .pg_type = "int4",
                                      .check_constraints = {"VALUE > 0", "VALUE < 10"}}};
    const DbState state = schema_to_db_state(schema_of(std::move(lists)));
    // Schemas are the modules in sorted order, although they were declared as shop, default, app.
    // The state keeps the module name default and does not turn it into public.
    EXPECT_EQ(state.schemas, (std::vector<std::string>{"app", "default", "shop"}));
    EXPECT_TRUE(state.tables.empty());
    EXPECT_EQ(state.enums, (std::vector<DbEnum>{{"shop", "Status", {"a", "b"}}}));
    ASSERT_EQ(state.domains.size(), 2u);
    // Domains, unlike schemas, stay in the order of the declared scalars, so default comes before
    // app.
    EXPECT_EQ(state.domains[0], (DbDomain{"default", "Ticket", {}}));
    EXPECT_EQ(state.domains[1].schema, "app");
    // One name for each constraint of the scalar. The test fixes only the start and the end of the
    // name and leaves the middle open.
    ASSERT_EQ(state.domains[1].checks.size(), 2u);
    EXPECT_TRUE(state.domains[1].checks[0].starts_with("Positive_")) << state.domains[1].checks[0];
    EXPECT_TRUE(state.domains[1].checks[0].ends_with("_check"));
    // A sequence scalar gives two objects, its domain and a sequence with _seq added to the name.
    EXPECT_EQ(state.sequences, (std::vector<DbSequence>{{"default", "Ticket_seq"}}));
    EXPECT_TRUE(state.extensions.empty());
}

TEST(ImpliedState, ModulesOfFunctionsGlobalsAndAliasesAreNotSchemas) {
    SchemaLists lists;
    lists.types = {type("default", "T", {id_prop()})};
    lists.globals = {GlobalDescriptor{.name = "g", .module = "glob", .scalar_type = "int8"}};
    lists.aliases = {AliasDescriptor{.name = "a", .module = "al", .expr = "1"}};
    const DbState state = schema_to_db_state(schema_of(std::move(lists)));
    // The modules glob and al hold only a global and an alias, neither of which is a database
    // object here, so no schema is made for them.
    EXPECT_EQ(state.schemas, (std::vector<std::string>{"default"}));
    ASSERT_EQ(state.tables.size(), 1u);
    EXPECT_EQ(state.tables[0].schema, "default");
}

TEST(ImpliedState, TableColumnsKeysAndIndexes) {
    TypeDescriptor author = type("app", "Author", {id_prop()});
    TypeDescriptor post = type("app", "Post", {id_prop(), prop("title"), prop("slug", "text", true)});
    post.table = "posts";
    // Position 0 is the id, so 1 is title and 2 is slug.
    post.properties[1].default_sql = "'untitled'";
    post.properties[2].is_exclusive = true;
    // The last argument makes ghost required, which is why ghost_id below is not nullable while
    // author_id is.
    post.links = {link_to("author", "app::Author"), link_to("ghost", "app::Nowhere", {}, false)};
    post.links[0].is_exclusive = true;
    // The unnamed index gives the column __vector__, the one named t gives __vector_t__, and the
    // dimensions go into the type, as in vector(3).
    post.vector_indexes = {VectorIndexDescriptor{.dimensions = 3}, VectorIndexDescriptor{.index_name = "t", .dimensions = 8}};
    // Only the first index shows in the table. The one with the OpenSearch backend adds neither a
    // column nor an index.
    post.search_indexes = {SearchIndexDescriptor{.pointers = {{"title", SearchWeight::A}}},
                           SearchIndexDescriptor{.index_name = "o", .backend = SearchBackend::OpenSearch}};
    const DbState state = schema_to_db_state(schema_of({author, post}));
    const DbTable* t = table_named(state, "app", "posts");
    ASSERT_NE(t, nullptr);
    // Columns come in a fixed order: properties, then links, then vector columns, then the search
    // column. Fields not named in a row keep their defaults, so the comparison also proves, for
    // instance, that id is not nullable.
    EXPECT_EQ(t->columns, (std::vector<DbColumn>{
                              {.name = "id", .pg_type = "uuid", .column_default = "uuidv7()"},
                              {.name = "title", .pg_type = "text", .column_default = "'untitled'"},
                              {.name = "slug", .pg_type = "text", .nullable = true},
                              {.name = "author_id", .pg_type = "uuid", .nullable = true},
                              {.name = "ghost_id", .pg_type = "uuid"},
                              {.name = "__vector__", .pg_type = "vector(3)", .nullable = true},
                              {.name = "__vector_t__", .pg_type = "vector(8)", .nullable = true},
                              {.name = "__search__", .pg_type = "tsvector", .nullable = true, .is_generated = true},
                          }));
    // The target outside the schema gets its column but no key.
    EXPECT_EQ(t->foreign_keys, (std::vector<DbForeignKey>{{"posts_author_fkey", "author_id", "app", "Author", "RESTRICT"}}));
    // A link's index is named after its column, author_id, not after the pointer author. The
    // vector and search indexes join the table name and the column name directly and list no
    // columns.
    EXPECT_EQ(t->indexes, (std::vector<DbIndex>{
                              {.name = "posts_slug_idx", .is_unique = true, .method = "btree", .columns = {"slug"}},
                              {.name = "posts_author_id_idx", .is_unique = true, .method = "btree", .columns = {"author_id"}},
                              {.name = "posts__vector__", .method = "hnsw"},
                              {.name = "posts__vector_t__", .method = "hnsw"},
                              {.name = "posts__search__", .method = "gin"},
                          }));
    // Two vector columns still require the extension once, and tsvector is built into PostgreSQL
    // and requires none.
    EXPECT_EQ(state.extensions, (std::vector<std::string>{"vector"}));
}

TEST(ImpliedState, ExclusiveConstraintsAreIndexedUnderTheNamesPostgresqlGivesThem) {
    TypeDescriptor t = type("m", "T", {id_prop(), prop("a"), prop("b")});
    t.table = "t";
    t.links = {link_to("c", "m::T")};
    // The expression becomes a check and the two exclusives become unique indexes, so the three
    // constraints end up in two different lists of the table.
    t.constraints = {TypeConstraint{TypeConstraint::Expression{.expr = ".a != .b"}},
                     TypeConstraint{TypeConstraint::Exclusive{.pointers = {"a", "b"}}},
                     TypeConstraint{TypeConstraint::Exclusive{.pointers = {"c"}, .unless = ".a = ''"}}};
    CannedCompiler compiler;
    // Maps the source text of an expression to the SQL that compiling it should return. The keys
    // must match the constraint texts exactly.
    compiler.expressions = {{".a != .b", "(\"a\" <> \"b\")"}, {".a = ''", "(\"a\" = '')"}};
    const DbState state = schema_to_db_state(schema_of({t}), compiler);
    ASSERT_EQ(state.tables.size(), 1u);
    // The pointer c is a link, so the index is over c_id and carries that column in its name. The
    // unless condition is negated: (\"a\" = '') becomes WHERE NOT ((\"a\" = '')), so rows that
    // meet the condition stay outside the uniqueness rule.
    EXPECT_EQ(state.tables[0].indexes,
              (std::vector<DbIndex>{{.name = "t_a_b_idx", .is_unique = true, .method = "btree", .columns = {"a", "b"}},
                                    {.name = "t_c_id_idx", .is_unique = true, .method = "btree", .columns = {"c_id"},
                                     .predicate = " WHERE NOT ((\"a\" = ''))"}}));
    ASSERT_EQ(state.tables[0].checks.size(), 1u);

    // A condition that does not compile leaves the index without its predicate.
    compiler.expressions.erase(".a = ''");
    EXPECT_FALSE(schema_to_db_state(schema_of({t}), compiler).tables[0].indexes[1].predicate.has_value());
}

TEST(ImpliedState, ASearchColumnNamedByAPropertyIsNotAddedTwice) {
    TypeDescriptor t = type("default", "Doc", {id_prop(), prop("__search__", "tsvector", true)});
    t.search_indexes = {SearchIndexDescriptor{.pointers = {{"id", SearchWeight::A}}}};
    const DbState state = schema_to_db_state(schema_of({t}));
    EXPECT_EQ(column_names(state.tables[0]), (std::vector<std::string>{"id", "__search__"}));
    // The property's own column wins: it is not turned into a generated one, yet the search index
    // over it is still made.
    EXPECT_FALSE(state.tables[0].columns[1].is_generated);
    EXPECT_EQ(index_names(state.tables[0]), (std::vector<std::string>{"Doc__search__"}));
}

TEST(ImpliedState, PlainIndexNamesAreCappedAndUniqueOnesShortenedAsPostgresqlDoes) {
    // PostgreSQL keeps at most 63 bytes of a name. With 58 characters here, the suffixes below
    // push both index names over that limit.
    const std::string table(58, 't');
    TypeDescriptor t = type("default", "T", {id_prop(), prop("abc")});
    t.table = table;
    t.properties[1].is_exclusive = true;
    // Separate from the exclusive flag on the same property, so the table gets two indexes over
    // abc, each named by its own rule.
    t.indexes = {IndexDescriptor{.pointers = {"abc"}, .unique = true}};
    const DbState state = schema_to_db_state(schema_of({t}));
    const auto names = index_names(state.tables[0]);
    ASSERT_EQ(names.size(), 2u);
    // The full name would be 58 + 8 = 66 characters. PostgreSQL shortens the table part and keeps
    // the suffix whole, so 55 + 8 = 63.
    EXPECT_EQ(names[0], table.substr(0, 55) + "_abc_idx");  // as PostgreSQL shortens it
    EXPECT_EQ(names[1].size(), 63u);
    // The full name here is 58 + 9 = 67 characters, capped at 63. Only the first 54 must match the
    // uncapped name; the last nine are left open.
    EXPECT_EQ(names[1].substr(0, 54), (table + "__abc_idx").substr(0, 54));
    // A declared index records its key as SQL text, while the index of an exclusive property lists
    // its columns.
    EXPECT_EQ(state.tables[0].indexes[1].key, "(\"abc\")");
}

TEST(ImpliedState, PolymorphicTargetsLoseTheirKeysButJunctionSourcesKeepThem) {
    // A foreign key can refer to one table only. Rows behind an interface, or behind a type that
    // others extend, may lie in several, so links to such types can have no key.
    TypeDescriptor pet = interface_type("default", "Pet", {id_prop()});
    pet.multilinks = {multi("friends", "default::Pet")};
    TypeDescriptor cat = type("default", "Cat", {id_prop()});
    cat.interfaces = {"default::Pet"};
    cat.multilinks = {multi("friends", "default::Pet")};
    TypeDescriptor owner = type("default", "Owner", {id_prop()});
    owner.links = {link_to("pet", "default::Pet"), link_to("cat", "default::Cat")};
    owner.multilinks = {multi("pets", "default::Pet"), multi("cats", "default::Cat")};
    TypeDescriptor base = type("default", "Base", {id_prop()});
    TypeDescriptor sub = type("default", "Sub", {id_prop()});
    // This makes Base polymorphic: a link to Base may point at a row of Sub.
    sub.bases = {"default::Base"};
    sub.links = {link_to("base", "default::Base")};
    // The junction table of Base's own multi-link keeps its source key though Base is polymorphic.
    base.multilinks = {multi("subs", "default::Sub")};
    const DbState state = schema_to_db_state(schema_of({pet, cat, owner, base, sub}));

    // An interface has no table of its own.
    EXPECT_EQ(table_named(state, "default", "Pet"), nullptr);
    EXPECT_EQ(fk_names(*table_named(state, "default", "Owner")), (std::vector<std::string>{"Owner_cat_fkey"}));
    // The target key to Pet is gone, but the source key stays because the rows on that side belong
    // to Owner itself.
    EXPECT_EQ(fk_names(*table_named(state, "default", "Owner.pets")), (std::vector<std::string>{"Owner_pets_source_fkey"}));
    EXPECT_EQ(fk_names(*table_named(state, "default", "Owner.cats")),
              (std::vector<std::string>{"Owner_cats_source_fkey", "Owner_cats_target_fkey"}));
    EXPECT_EQ(fk_names(*table_named(state, "default", "Cat.friends")), (std::vector<std::string>{"Cat_friends_source_fkey"}));
    // Sub's only link points at the polymorphic Base, so no key is left.
    EXPECT_TRUE(fk_names(*table_named(state, "default", "Sub")).empty());
    EXPECT_EQ(fk_names(*table_named(state, "default", "Base.subs")),
              (std::vector<std::string>{"Base_subs_source_fkey", "Base_subs_target_fkey"}));
}

TEST(ImpliedState, JunctionTablesOfMultiLinksAndThroughLinks) {
    TypeDescriptor tag = type("default", "Tag", {id_prop()});
    TypeDescriptor post = type("default", "Post", {id_prop()});
    post.table = "post";
    post.multilinks = {multi("tags", "default::Tag"), multi("loose", "default::Tag")};
    // Only tags is exclusive; loose stays plain to show the ordinary index on target beside the
    // unique one.
    post.multilinks[0].is_exclusive = true;
    TypeDescriptor rated = type("default", "Rated", {prop("id", "uuid"), prop("stars", "int4"), prop("note", "text", true)});
    rated.junction = true;
    rated.properties[2].default_sql = "''";
    post.links = {link_to("top", "default::Tag")};
    // A single link that goes through a junction type gets a junction table too, here post.top.
    post.links[0].through = "default::Rated";
    const DbState state = schema_to_db_state(schema_of({tag, post, rated}));

    std::vector<std::string> names;
    for (const auto& t : state.tables) names.push_back(t.name);
    // Rated is absent: a junction type only lends its properties to the tables of the links
    // through it. Junction tables follow the types' own tables, multi-links before single links.
    EXPECT_EQ(names, (std::vector<std::string>{"Tag", "post", "post.tags", "post.loose", "post.top"}));
    const DbTable& tags = *table_named(state, "default", "post.tags");
    EXPECT_EQ(tags.columns, (std::vector<DbColumn>{{.name = "source", .pg_type = "uuid"}, {.name = "target", .pg_type = "uuid"}}));
    // Deleting a post removes its link rows by CASCADE, while a tag still linked to is held by
    // RESTRICT. Key names replace the dot of the table name with an underscore; table and index
    // names keep it.
    EXPECT_EQ(tags.foreign_keys, (std::vector<DbForeignKey>{{"post_tags_source_fkey", "source", "default", "post", "CASCADE"},
                                                            {"post_tags_target_fkey", "target", "default", "Tag", "RESTRICT"}}));
    EXPECT_EQ(tags.indexes, (std::vector<DbIndex>{
                                {.name = "post.tags_target_key", .is_unique = true, .method = "btree", .columns = {"target"}}}));
    EXPECT_TRUE(tags.checks.empty());
    EXPECT_EQ(tags.triggers, (std::vector<std::string>{"zorva_cache_invalidate"}));
    // An exclusive link's unique key serves for the index on target that the others get.
    EXPECT_EQ(table_named(state, "default", "post.loose")->indexes,
              (std::vector<DbIndex>{{.name = "post.loose__target_idx", .method = "btree", .columns = {"target"}}}));
    // The columns of the link come first, then the junction type's properties without its id.
    EXPECT_EQ(column_names(*table_named(state, "default", "post.top")), (std::vector<std::string>{"source", "target", "stars", "note"}));
    // The junction table the export writes gives link properties no default.
    EXPECT_EQ(table_named(state, "default", "post.top")->columns[3].column_default, std::nullopt);
}

// The junction type's indexes are the junction tables' (each link through it has one), by name as
// a type's declared indexes are; one the same as that on target is that index.
TEST(ImpliedState, JunctionTablesHoldTheIndexesOfTheirJunctionType) {
    TypeDescriptor tag = type("default", "Tag", {id_prop()});
    TypeDescriptor rated = type("default", "Rated", {prop("id", "uuid"), prop("stars", "int4")});
    rated.junction = true;
    // Three indexes are declared but only two are expected: the one over id is left out, as the
    // junction tables have no id column.
    rated.indexes = {IndexDescriptor{.pointers = {"target"}}, IndexDescriptor{.pointers = {"stars"}, .unless = ".stars = 0"},
                     IndexDescriptor{.pointers = {"id"}}};
    TypeDescriptor post = type("default", "Post", {id_prop()});
    post.multilinks = {multi("rated", "default::Tag")};
    post.multilinks[0].through = "default::Rated";
    post.links = {link_to("top", "default::Tag")};
    post.links[0].through = "default::Rated";
    CannedCompiler compiler;
    compiler.expressions = {{".stars = 0", "(\"stars\" = 0)"}};
    const DbState state = schema_to_db_state(schema_of({tag, rated, post}), compiler);
    // One table comes from a multi-link and the other from a single link, and both must get the
    // same indexes under their own names.
    for (const std::string junction : {"Post.rated", "Post.top"}) {
        EXPECT_EQ(table_named(state, "default", junction)->indexes,
                  (std::vector<DbIndex>{{.name = junction + "__target_idx", .method = "btree", .columns = {"target"}},
                                        {.name = junction + "__stars_idx",
                                         .method = "btree",
                                         .predicate = " WHERE NOT ((\"stars\" = 0))",
                                         .key = "(\"stars\")"}}))
            << junction;
    }
    EXPECT_EQ(table_named(state, "default", "Rated"), nullptr);
}

// As the export makes them: the interface's triggers check across its implementors, the index
// within one table.
TEST(ImpliedState, AnInheritedExclusivePointerHasItsUniqueIndex) {
    TypeDescriptor tag = type("default", "Tag", {id_prop()});
    TypeDescriptor named = interface_type("default", "Named", {id_prop()});
    named.multilinks = {multi("tags", "default::Tag")};
    TypeDescriptor post = type("default", "Post", {id_prop()});
    post.interfaces = {"default::Named"};
    post.multilinks = {multi("tags", "default::Tag")};
    // Set on the implementing type only; the interface's pointers stay plain.
    post.multilinks[0].is_exclusive = true;
    named.properties.push_back(prop("name"));
    post.properties.push_back(prop("name"));
    post.properties.back().is_exclusive = true;
    const DbState state = schema_to_db_state(schema_of({tag, named, post}));
    // The unique key is the only index on target, so the plain one is not added beside it.
    EXPECT_EQ(index_names(*table_named(state, "default", "Post.tags")), (std::vector<std::string>{"Post.tags_target_key"}));
    EXPECT_EQ(index_names(*table_named(state, "default", "Post")), (std::vector<std::string>{"Post_name_idx"}));
}

TEST(ExpectedTriggers, CacheTriggerOnEveryTableAndJunctionTableButNoneOnJunctionTypes) {
    TypeDescriptor tag = type("default", "Tag", {id_prop()});
    TypeDescriptor named = interface_type("default", "Named", {id_prop()});
    named.multilinks = {multi("tags", "default::Tag")};
    TypeDescriptor jt = type("default", "NamedTags", {prop("id", "uuid")});
    // Gives the junction type the very name that a junction table of the interface would have. It
    // must still get no entry in the map.
    jt.table = "Named.tags";
    jt.junction = true;
    TypeDescriptor rated = type("default", "Rated", {prop("id", "uuid"), prop("stars", "int4")});
    rated.junction = true;
    TypeDescriptor post = type("default", "Post", {id_prop()});
    post.interfaces = {"default::Named"};
    post.multilinks = {multi("tags", "default::Tag")};
    post.links = {link_to("top", "default::Tag")};
    post.links[0].through = "default::Rated";
    const auto schema = schema_of({tag, named, jt, rated, post});
    // The second argument is the export's own table map, so triggers are expected under the table
    // names that the export uses.
    const TriggerMap map = expected_triggers(schema, zorva::export_::table_map(schema));
    std::vector<NameKey> tables;
    for (const auto& [key, names] : map) {
        EXPECT_EQ(names, (std::set<std::string>{"zorva_cache_invalidate"})) << key.second;
        tables.push_back(key);
    }
    // Entries are in ascending key order, so Tag, declared first, comes last. The interface, its
    // junction table and both junction types are missing.
    EXPECT_EQ(tables, (std::vector<NameKey>{{"default", "Post"}, {"default", "Post.tags"}, {"default", "Post.top"},
                                            {"default", "Tag"}}));
}

TEST(ImpliedState, KitchenSinkTriggersChecksAndFunctions) {
    const auto schema = zorva::testing::kitchen_sink_schema();
    const auto compiler = zorva::testing::kitchen_sink_compiler();
    const DbState state = schema_to_db_state(schema, compiler);
    const DbTable& product = *table_named(state, "shop", "Product");
    // Sorted, so that two states compare equal whatever order the triggers were made in.
    EXPECT_TRUE(std::ranges::is_sorted(product.triggers));
    // The insert and update triggers of the interface's exclusive code, and the cache trigger.
    EXPECT_EQ(std::ranges::count_if(product.triggers, [](const auto& n) { return n.starts_with("_excl_"); }), 2);
    EXPECT_NE(std::ranges::find(product.triggers, "zorva_cache_invalidate"), product.triggers.end());
    EXPECT_EQ(product.checks.size(), 2u);
    // The export's own DDL serves as the reference, so the hashes below are tied to the text it
    // really writes.
    const auto functions = zorva::export_::function_ddl_with_names(schema, compiler).value();
    // The schema's two, then the check function the exclusive triggers share, once.
    const auto checks = zorva::export_::interface_exclusive_trigger_infos(schema);
    ASSERT_FALSE(checks.empty());
    // Module and name, then the hash of the exact text, then the hash of its normal form.
    const DbFunction check{checks[0].module, checks[0].function, ddl_hash(checks[0].function_ddl),
                           function_definition_hash(checks[0].function_ddl)};
    ASSERT_EQ(state.functions.size(), 3u);
    EXPECT_EQ(state.functions[0], (DbFunction{"shop", "product_count", ddl_hash(functions[0].ddl),
                                              function_definition_hash(functions[0].ddl)}));
    EXPECT_EQ(state.functions[2], check);
    EXPECT_EQ(state.views.size(), 3u);  // Na'med, Pet and Na'med's tags
    // Every text the export writes has its normal form, by which a database read back compares.
    for (const auto& f : state.functions) EXPECT_TRUE(f.definition_hash.has_value()) << f.name;
    for (const auto& v : state.views) EXPECT_TRUE(v.definition_hash.has_value()) << v.name;
    EXPECT_EQ(state.composites.size(), 2u);

    // A body that does not compile leaves every function of the schema out, and nothing else.
    auto broken = compiler;
    // Only one of the two bodies is removed. The entry for product_count is untouched, yet it must
    // disappear as well.
    broken.bodies.erase("shop::all_products");
    const DbState without = schema_to_db_state(schema, broken);
    EXPECT_EQ(without.functions, std::vector<DbFunction>{check});
    // Tables, with their checks and triggers, do not depend on whether the function bodies
    // compile.
    EXPECT_EQ(without.tables, state.tables);
}

TEST(Extensions, RequiredAndMissing) {
    TypeDescriptor abstract_only = interface_type("default", "Embedded", {id_prop()});
    // A vector index on an interface is enough to require the extension, even though the interface
    // has no table.
    abstract_only.vector_indexes = {VectorIndexDescriptor{.dimensions = 4}};
    TypeDescriptor logs = type("default", "Log", {id_prop(), prop("at", "timestamptz")});
    logs.partition = PartitionDescriptor{.pointer = "at"};
    const auto both = schema_of({logs, abstract_only});
    // The order is not that of the types: the partitioned log is given first, but vector comes
    // first in the result.
    EXPECT_EQ(required_extensions(both), (std::vector<std::string>{"vector", "pg_partman"}));
    EXPECT_EQ(required_extensions(schema_of({abstract_only})), (std::vector<std::string>{"vector"}));

    DbState current;
    EXPECT_EQ(missing_extension_ddl(both, current),
              (std::vector<std::string>{"CREATE EXTENSION IF NOT EXISTS \"vector\";",
                                        "CREATE EXTENSION IF NOT EXISTS \"pg_partman\";"}));
    current.extensions = {"Vector", "pg_partman"};  // compared exactly
    EXPECT_EQ(missing_extension_ddl(both, current), (std::vector<std::string>{"CREATE EXTENSION IF NOT EXISTS \"vector\";"}));
    // Extensions that the schema does not need are ignored, and their order in the database does
    // not matter.
    current.extensions = {"pg_partman", "plpgsql", "vector"};
    EXPECT_TRUE(missing_extension_ddl(both, current).empty());
}

TEST(SchemaContentChanged, AnyFieldOrOrderCounts) {
    const SchemaDescriptor empty;
    // A null previous schema counts as an empty one, so an empty schema has not changed against
    // it.
    EXPECT_FALSE(schema_content_changed(empty, nullptr));
    const auto one = schema_of({type("default", "A"), type("default", "B")});
    EXPECT_TRUE(schema_content_changed(one, nullptr));
    EXPECT_FALSE(schema_content_changed(one, &one));
    EXPECT_TRUE(schema_content_changed(one, &empty));

    // The same two types in another order count as a change, since the comparison follows the
    // lists by position.
    const auto swapped = schema_of({type("default", "B"), type("default", "A")});
    EXPECT_TRUE(schema_content_changed(swapped, &one));
    TypeDescriptor described = type("default", "A");
    described.description = "only a description";
    const auto with_description = schema_of({described, type("default", "B")});
    EXPECT_TRUE(schema_content_changed(with_description, &one));

    SchemaLists channel_only;
    // A channel alone, without a single type, already makes the schema differ from no schema at
    // all.
    channel_only.channels = {ChannelDescriptor{.name = "c", .module = "default", .wire_name = "c"}};
    EXPECT_TRUE(schema_content_changed(schema_of(std::move(channel_only)), nullptr));
}

}  // namespace
