// Vector, search and plain indexes, built CONCURRENTLY on existing tables in migrations.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/name_hash.hpp"
#include "diff_support.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing;
using namespace zorva::testing::build;

// The table does not exist yet, so its index is built without CONCURRENTLY, as part of the same
// step. Table and type have different names here, which shows that the SQL uses the table's.
TEST(DiffIndexes, VectorIndexOfANewTableJoinsItsCreation) {
    TypeDescriptor doc = type("default", "Doc", {id_prop()});
    doc.table = "docs";
    doc.vector_indexes = {VectorIndexDescriptor{.metric = "euclidean", .dimensions = 1536}};
    const auto steps = steps_of(schema_of({doc}), DbState{});
    ASSERT_EQ(steps.size(), 1u);
    const auto& ops = steps[0].ops;
    ASSERT_EQ(ops.size(), 4u);  // the table, the vector column and index, the cache trigger
    // The vector column is added by its own ALTER TABLE after the table is created, and the index
    // has to follow it. An index without a name of its own uses the column __vector__, and the
    // metric euclidean picks vector_l2_ops.
    EXPECT_EQ(ops[1], (DiffOp{"ALTER TABLE \"public\".\"docs\" ADD COLUMN IF NOT EXISTS \"__vector__\" vector(1536);", false}));
    EXPECT_EQ(ops[2], (DiffOp{"CREATE INDEX IF NOT EXISTS \"docs__vector__\" ON \"public\".\"docs\" USING hnsw (\"__vector__\" "
                              "vector_l2_ops);",
                              false}));
}

// Adds indexes of all kinds to a table that the database already has, then compares the
// migration's steps with the plain list of statements for the same change.
TEST(DiffIndexes, ExistingTablesGetConcurrentBuildsInMigrationsOnly) {
    TypeDescriptor doc = type("default", "Doc", {id_prop(), prop("title"), prop("body", "text", true)});
    // The state is taken before the indexes are added to doc, so it has the table and its columns
    // and none of the indexes.
    const DbState before = schema_to_db_state(schema_of({doc}));
    // The name "t" goes into the column and index names, as in __vector_t__; without a name they
    // have just __vector__. An empty metric falls back to cosine.
    doc.vector_indexes = {VectorIndexDescriptor{.index_name = "t", .metric = "inner_product", .dimensions = 3},
                          VectorIndexDescriptor{.metric = "", .dimensions = 2}};
    // The two external backends add nothing to the table: the expected list has a search column
    // and index for the first entry alone.
    doc.search_indexes = {SearchIndexDescriptor{.pointers = {{"title", SearchWeight::A}, {"body", SearchWeight::C}}},
                          SearchIndexDescriptor{.index_name = "o", .backend = SearchBackend::OpenSearch},
                          SearchIndexDescriptor{.index_name = "m", .backend = SearchBackend::Meilisearch}};
    doc.indexes = {IndexDescriptor{.pointers = {"title"}}};
    const auto schema = schema_of({doc});
    const auto steps = steps_of(schema, before);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    // Each generated or vector column comes before the index on it. The flag is true for exactly
    // the CONCURRENTLY statements, which PostgreSQL refuses inside a transaction block, so whoever
    // runs the list must be able to tell them apart.
    EXPECT_EQ(steps[0].ops,
              (std::vector<DiffOp>{
                  {"ALTER TABLE \"public\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__vector_t__\" vector(3);", false},
                  {"CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Doc__vector_t__\" ON \"public\".\"Doc\" USING hnsw (\"__vector_t__\" "
                   "vector_ip_ops);",
                   true},
                  {"ALTER TABLE \"public\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__vector__\" vector(2);", false},
                  {"CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Doc__vector__\" ON \"public\".\"Doc\" USING hnsw (\"__vector__\" "
                   "vector_cosine_ops);",
                   true},
                  {"ALTER TABLE \"public\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__search__\" tsvector GENERATED ALWAYS AS "
                   "(setweight(to_tsvector('english', coalesce(\"title\", '')), 'A') || setweight(to_tsvector('english', "
                   "coalesce(\"body\", '')), 'C')) STORED;",
                   false},
                  {"CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Doc__search__\" ON \"public\".\"Doc\" USING gin (\"__search__\");", true},
                  {"CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Doc__title_idx\" ON \"public\".\"Doc\" (\"title\");", true},
              }));
    // The plain diff has the same seven statements, two for each of the three column-backed
    // indexes and one for title, but with ordinary builds.
    const auto plain = diff_schema(schema, before);
    ASSERT_TRUE(plain.has_value());
    for (const auto& sql : *plain) EXPECT_EQ(sql.find("CONCURRENTLY"), std::string::npos) << sql;
    EXPECT_EQ(plain->size(), 7u);

    // An existing column stands for its index.
    DbState with_columns = schema_to_db_state(schema);
    for (auto& t : with_columns.tables) t.indexes.clear();
    const auto only_plain = steps_of(schema, with_columns);
    ASSERT_EQ(only_plain.size(), 1u);
    // The vector and search indexes are taken as present because their columns are. What is left
    // is the index on title, which has no column of its own to stand for it.
    EXPECT_EQ(only_plain[0].ops.size(), 1u);
}

// Three sources of unique indexes on one table: an exclusive property, an exclusive constraint
// with a condition, and a declared unique index. The first two are recognised by their columns,
// the last by its name.
TEST(DiffIndexes, UniqueIndexesMatchByColumnsAndKeyedOnesByName) {
    TypeDescriptor t = type("default", "T", {id_prop(), prop("code"), prop("a"), prop("b")});
    t.properties[1].is_exclusive = true;
    t.constraints = {TypeConstraint{TypeConstraint::Exclusive{.pointers = {"a"}, .unless = ".b = ''"}}};
    t.indexes = {IndexDescriptor{.pointers = {"a", "b"}, .unique = true}};
    CannedCompiler compiler;
    // The compiler returns a fixed SQL text for the condition. The same compiler has to go to the
    // state and to the diff, as both need the constraint's predicate.
    compiler.expressions = {{".b = ''", "(\"b\" = '')"}};
    const auto schema = schema_of({t});
    DbState current = schema_to_db_state(schema, compiler);
    // The export's unnamed indexes, under the names PostgreSQL chose; another predicate text.
    current.tables[0].indexes = {
        {.name = "T_code_idx", .is_unique = true, .method = "btree", .columns = {"code"}},
        {.name = "T_a_idx", .is_unique = true, .method = "btree", .columns = {"a"}, .predicate = "(b = ''::text)"},
        {.name = "T__a_b_idx", .is_unique = true, .method = "btree"},
    };
    // The stored predicate is spelled differently from the compiled one, and still there is no
    // step: that a predicate exists is compared, not its text. The third index lists no columns
    // and is matched by name alone.
    EXPECT_TRUE(steps_of(schema, current, true, {}, compiler).empty());

    // Now the index on a covers all rows, which is stricter than the schema wants, and the
    // declared index is missing under its name.
    current.tables[0].indexes[1].predicate.reset();
    current.tables[0].indexes[2].name = "other";
    const auto steps = steps_of(schema, current, true, {}, compiler);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].object_desc, "object type 'default::T'");
    // The exclusive constraint's index without its predicate goes first: the index of its name
    // would otherwise pass for the one wanted.
    EXPECT_EQ(steps[0].ops,
              (std::vector<DiffOp>{
                  {"DROP INDEX IF EXISTS \"public\".\"T_a_idx\";", false},
                  {"CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS \"T_a_idx\" ON \"public\".\"T\" (\"a\") WHERE NOT ((\"b\" = ''));",
                   true},
                  {"CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS \"T__a_b_idx\" ON \"public\".\"T\" (\"a\", \"b\");", true},
              }));
}

// PostgreSQL cuts names at 63 bytes, and these names are shortened in the table part so that the
// suffix survives. "_code_idx" has 9 characters and leaves 54 for the table; "_target_key" has 11
// and leaves 52.
TEST(DiffIndexes, LongNamesAreShortenedAndJunctionIndexesHaveTheirOwnStep) {
    const std::string long_table(60, 'p');
    TypeDescriptor tag = type("default", "Tag", {id_prop()});
    TypeDescriptor p = type("default", "P", {id_prop(), prop("code")});
    p.table = long_table;
    p.properties[1].is_exclusive = true;
    p.multilinks = {multi("tags", "default::Tag")};
    // An exclusive multi link makes the target unique in the junction table, so a tag can belong
    // to one source at most.
    p.multilinks[0].is_exclusive = true;
    const auto schema = schema_of({tag, p});
    DbState current = schema_to_db_state(schema);
    // The tables stay and lose only their indexes, so the steps hold index builds and nothing
    // else.
    for (auto& t : current.tables) t.indexes.clear();
    // The false asks for ordinary builds, so CONCURRENTLY is missing from the statements below
    // although the tables exist.
    const auto steps = steps_of(schema, current, false);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].key, OpKey(OpKey::Table{"default", long_table}));
    // The index is the first statement about the table: its description names the table.
    EXPECT_EQ(steps[0].object_desc, "object type 'default::" + long_table + "'");
    // Shortened as PostgreSQL shortens the name of the export's unnamed index.
    EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{"CREATE UNIQUE INDEX IF NOT EXISTS \"" + long_table.substr(0, 54) +
                                                        "_code_idx\" ON \"public\".\"" + long_table + "\" (\"code\");"}));
    // The junction table has a key of its own, made of the full owner table name and the link, and
    // is not shortened here.
    EXPECT_EQ(steps[1].key, OpKey(OpKey::Table{"default", long_table + ".tags"}));
    EXPECT_EQ(steps[1].verb, Verb::Alter);
    EXPECT_EQ(steps[1].object_desc, "object type 'default::" + long_table + ".tags'");
    // Compares the start of the statement only, which is where the shortened name stands.
    EXPECT_TRUE(sqls(steps[1])[0].starts_with("CREATE UNIQUE INDEX IF NOT EXISTS \"" + long_table.substr(0, 52) + "_target_key\""));
}

// A snapshot stored before junction tables had indexes of their own: each existing junction table
// gets its index on target and those of its junction type once, built without locking its
// writers out, and the snapshot stored after needs nothing more.
TEST(DiffIndexes, JunctionIndexesMissingFromAnOlderSnapshotAreAddedOnce) {
    TypeDescriptor tag = type("default", "Tag", {id_prop()});
    TypeDescriptor rated = type("default", "Rated", {prop("id", "uuid"), prop("stars", "int4")});
    rated.junction = true;
    // An index of a junction type can also name target, which is a column of every junction table
    // and not a property of the type.
    rated.indexes = {IndexDescriptor{.pointers = {"stars", "target"}}};
    TypeDescriptor post = type("default", "Post", {id_prop()});
    // One link with a bare junction table, one through a type with an index, and one exclusive
    // link.
    post.multilinks = {multi("tags", "default::Tag"), multi("rated", "default::Tag"), multi("own", "default::Tag")};
    post.multilinks[1].through = "default::Rated";
    post.multilinks[2].is_exclusive = true;
    const auto schema = schema_of({tag, rated, post});
    DbState stored = schema_to_db_state(schema);
    for (auto& t : stored.tables) {
        // Removes what an older snapshot would lack. The index of the exclusive link has another
        // ending and stays, which is why Post.own needs no step below.
        std::erase_if(t.indexes, [](const DbIndex& i) { return i.name.ends_with("_idx"); });
    }

    const auto steps = steps_of(schema, stored);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].key, OpKey(OpKey::Table{"default", "Post.tags"}));
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    EXPECT_EQ(steps[0].ops,
              (std::vector<DiffOp>{{"CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Post.tags__target_idx\" ON \"public\".\"Post.tags\" "
                                    "(\"target\");",
                                    true}}));
    EXPECT_EQ(steps[1].key, OpKey(OpKey::Table{"default", "Post.rated"}));
    // The index on target comes first, then the one from the junction type. Both names begin with
    // the junction table's name, so the indexes of two links through one type do not clash.
    EXPECT_EQ(sqls(steps[1]),
              (std::vector<std::string>{
                  "CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Post.rated__target_idx\" ON \"public\".\"Post.rated\" (\"target\");",
                  "CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Post.rated__stars_target_idx\" ON \"public\".\"Post.rated\" (\"stars\", "
                  "\"target\");"}));
    EXPECT_TRUE(steps_of(schema, schema_to_db_state(schema)).empty());
}

// A unique index named as the export's unnamed one for a pointer the schema no longer makes
// exclusive is dropped when this module made it: a state records it, or the database holds it
// exactly as the export writes it. Any other index of that name is the user's, and is left.
TEST(DiffIndexes, AStaleUniqueIndexIsDroppedOnlyWhenThisModuleMadeIt) {
    // No property is exclusive, so any unique index on isbn is one the schema does not ask for.
    TypeDescriptor book = type("default", "Book", {id_prop(), prop("title"), prop("isbn", "text", true)});
    const auto schema = schema_of({book});
    // Written the way PostgreSQL prints a definition, with public unquoted and the method spelled
    // out, because that text is what gets compared.
    const std::string create = "CREATE UNIQUE INDEX \"Book_isbn_idx\" ON public.\"Book\" USING btree ";
    const std::string drop = "DROP INDEX IF EXISTS \"public\".\"Book_isbn_idx\";";
    // An index that is kept still yields a step, but its text is an SQL comment: it changes
    // nothing and tells the user why. The bracket is left open for the definition, and each case
    // closes it.
    const std::string left = "-- \"public\".\"Book_isbn_idx\" is left: a unique index the schema does not declare, not as "
                             "this module writes it (";
    struct Case {
        const char* name;
        std::optional<std::string> definition;  // none: recorded by a state
        std::optional<std::string> predicate;
        std::string expected;
    };
    // Apart from the partial one, the cases give the state the same columns, method and predicate.
    // Only the definition text tells them apart: the index over lower(title) is still listed with
    // the single column isbn, and the hash index with the method btree. Judging by the columns
    // alone would drop them all.
    const Case cases[] = {
        {"recorded by a state", std::nullopt, std::nullopt, drop},
        {"as the export writes it", create + "(isbn)", std::nullopt, drop},
        {"partial", create + "(isbn) WHERE (isbn <> ''::text)", "(isbn <> ''::text)",
         left + create + "(isbn) WHERE (isbn <> ''::text))"},
        {"over an expression too", create + "(isbn, lower(title))", std::nullopt, left + create + "(isbn, lower(title)))"},
        {"descending", create + "(isbn DESC)", std::nullopt, left + create + "(isbn DESC))"},
        {"with an operator class", create + "(isbn text_pattern_ops)", std::nullopt, left + create + "(isbn text_pattern_ops))"},
        {"nulls not distinct", create + "(isbn) NULLS NOT DISTINCT", std::nullopt, left + create + "(isbn) NULLS NOT DISTINCT)"},
        {"of another method", "CREATE UNIQUE INDEX \"Book_isbn_idx\" ON public.\"Book\" USING hash (isbn)", std::nullopt,
         left + "CREATE UNIQUE INDEX \"Book_isbn_idx\" ON public.\"Book\" USING hash (isbn))"},
    };
    for (const auto& c : cases) {
        DbState current = schema_to_db_state(schema);
        // The name is the one the export's unnamed index on isbn would get, which is what makes
        // the index a candidate for dropping.
        current.tables[0].indexes.push_back(
            {.name = "Book_isbn_idx", .is_unique = true, .method = "btree", .columns = {"isbn"}, .predicate = c.predicate,
             .definition = c.definition});
        const auto steps = steps_of(schema, current);
        ASSERT_EQ(steps.size(), 1u) << c.name;
        EXPECT_EQ(steps[0].object_desc, "object type 'default::Book'") << c.name;
        EXPECT_EQ(sqls(steps[0]), std::vector<std::string>{c.expected}) << c.name;
    }

    // Left where the schema wants an index of its name, which is then not built: the step says so.
    book.properties[2].is_exclusive = true;
    const auto exclusive = schema_of({book});
    DbState current = schema_to_db_state(exclusive);
    // Makes sure that the exclusive property gave exactly one index before index 0 is edited.
    ASSERT_EQ(current.tables[0].indexes.size(), 1u);
    // The schema wants an index over all rows, but the one found is partial and so not as the
    // export writes it.
    current.tables[0].indexes[0].predicate = "(isbn <> ''::text)";
    current.tables[0].indexes[0].definition = create + "(isbn) WHERE (isbn <> ''::text)";
    // The CREATE is still written, yet IF NOT EXISTS makes it do nothing while the user's index
    // holds the name. The comment before it is what tells the user that the rule is not in force.
    EXPECT_EQ(all_sqls(steps_of(exclusive, current)),
              (std::vector<std::string>{
                  left + create + "(isbn) WHERE (isbn <> ''::text)); the index the schema declares under its name is not built "
                                  "while it stays",
                  "CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS \"Book_isbn_idx\" ON \"public\".\"Book\" (\"isbn\");",
              }));
}

}  // namespace
