/*
 * Checks the diff that is told which types and columns were renamed and how to fill newly required
 * columns. It comes in two forms fed with the same input: a flat list of operations, which carries
 * out the renames itself, and steps for each object, which leave the table and column renames to
 * the caller. Each test builds the old state from an earlier schema and compares the SQL. The
 * order matters throughout: renames come first, so that the diff recognises the tables, and fills
 * come after the columns they write to exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/diff/migration_diff.hpp"
#include "diff_support.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing;
using namespace zorva::testing::build;

// a::Post (title, optional body, tags) and Tag, then the same post as default::Article with the
// title renamed, the body required and a new required slug.
SchemaDescriptor blog(bool renamed) {
    TypeDescriptor post = renamed ? type("default", "Article", {id_prop(), prop("headline"), prop("body"), prop("slug")})
                                  : type("a", "Post", {id_prop(), prop("title"), prop("body", "text", true)});
    // The multi-link brings in a junction table whose name starts with the owner's, so renaming
    // Post has to carry Post.tags along to Article.tags.
    post.multilinks = {multi("tags", "default::Tag")};
    return schema_of({post, type("default", "Tag", {id_prop(), prop("label")})});
}

// Old module and name, then new module and name.
const std::vector<TypeRename> kTypeRenames = {{"a", "Post", "default", "Article"}};
// The type is given by its new name, because the columns are renamed after the tables.
const std::vector<ColRename> kColRenames = {{"default", "Article", "title", "headline"}};
// The values are SQL and run after the renames, so slug can be computed from headline. Body
// already exists but was nullable, so its empty rows need a value before it can be required.
const std::vector<Fill> kFills = {{"default", "Article", "slug", "lower(\"headline\")"}, {"default", "Article", "body", "''"}};

std::vector<std::string> texts(const std::vector<DiffOp>& ops) {
    std::vector<std::string> out;
    for (const auto& op : ops) out.push_back(op.sql);
    return out;
}

// A plain substring search, so a fragment is enough to prove that a kind of statement is present
// or absent.
bool mentions(const std::vector<std::string>& sqls, std::string_view text) {
    return std::ranges::any_of(sqls, [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

TEST(MigrationOps, RenamesFirstThenTheDiffThenTheFills) {
    const auto ops = diff_schema_ops_with_renames_and_fills(blog(true), schema_to_db_state(blog(false)), kTypeRenames,
                                                            kColRenames, kFills);
    ASSERT_TRUE(ops.has_value()) << ops.error();
    const auto sql = texts(*ops);
    ASSERT_GT(sql.size(), 9u);
    // RENAME CONSTRAINT has no IF EXISTS form. The block catches undefined_object instead, so a
    // database without that constraint passes over the statement.
    const auto key_rename = [](std::string table, std::string from, std::string to) {
        return "DO $$ BEGIN ALTER TABLE \"public\".\"" + table + "\" RENAME CONSTRAINT \"" + from + "\" TO \"" + to +
               "\"; EXCEPTION WHEN undefined_object THEN NULL; END $$;";
    };
    // The move to the new schema comes before the rename, and every later statement addresses the
    // table by its new place. The column rename follows the table's, which is why its constraint
    // goes from Article_title_not_null and no longer from Post_title_not_null.
    EXPECT_EQ(std::vector(sql.begin(), sql.begin() + 16),
              (std::vector<std::string>{
                  "ALTER TABLE \"a\".\"Post\" SET SCHEMA \"public\";",
                  "ALTER TABLE \"public\".\"Post\" RENAME TO \"Article\";",
                  "ALTER TABLE \"a\".\"Post.tags\" SET SCHEMA \"public\";",
                  "ALTER TABLE \"public\".\"Post.tags\" RENAME TO \"Article.tags\";",
                  // The keys and indexes named after the tables follow them.
                  "ALTER INDEX IF EXISTS \"public\".\"Post_pkey\" RENAME TO \"Article_pkey\";",
                  key_rename("Article", "Post_id_not_null", "Article_id_not_null"),
                  key_rename("Article", "Post_title_not_null", "Article_title_not_null"),
                  "ALTER INDEX IF EXISTS \"public\".\"Post.tags_pkey\" RENAME TO \"Article.tags_pkey\";",
                  key_rename("Article.tags", "Post.tags_source_fkey", "Article.tags_source_fkey"),
                  key_rename("Article.tags", "Post.tags_source_not_null", "Article.tags_source_not_null"),
                  key_rename("Article.tags", "Post.tags_target_not_null", "Article.tags_target_not_null"),
                  key_rename("Article.tags", "Post_tags_target_fkey", "Article_tags_target_fkey"),
                  "ALTER INDEX IF EXISTS \"public\".\"Post.tags__target_idx\" RENAME TO \"Article.tags__target_idx\";",
                  "ALTER TABLE \"public\".\"Article\" RENAME COLUMN \"title\" TO \"headline\";",
                  // And the renamed column's NOT NULL constraint follows it.
                  key_rename("Article", "Article_title_not_null", "Article_headline_not_null"),
                  "ALTER TABLE \"public\".\"Article\" ADD COLUMN IF NOT EXISTS \"slug\" text;",
              }));
    // Each fill updates first and then sets NOT NULL, which PostgreSQL refuses while a null
    // remains. The WHERE keeps values that rows already have. The pairs follow the order of the
    // given fills, slug before body.
    EXPECT_EQ(std::vector(sql.end() - 4, sql.end()),
              (std::vector<std::string>{
                  "UPDATE \"public\".\"Article\" SET \"slug\" = lower(\"headline\") WHERE \"slug\" IS NULL;",
                  "ALTER TABLE \"public\".\"Article\" ALTER COLUMN \"slug\" SET NOT NULL;",
                  "UPDATE \"public\".\"Article\" SET \"body\" = '' WHERE \"body\" IS NULL;",
                  "ALTER TABLE \"public\".\"Article\" ALTER COLUMN \"body\" SET NOT NULL;",
              }));
    // The diff sees the renamed tables: nothing of them is created again or dropped, and the filled
    // column is added without NOT NULL.
    EXPECT_FALSE(mentions(sql, "CREATE TABLE IF NOT EXISTS \"public\".\"Article"));
    EXPECT_FALSE(mentions(sql, "DROP TABLE"));
    // The index on the junction's target was renamed, so the diff finds it under its new name and
    // does not build it again.
    EXPECT_FALSE(mentions(sql, "CREATE INDEX"));
    EXPECT_TRUE(mentions(sql, "ADD COLUMN IF NOT EXISTS \"slug\" text;"));
    // No operation is marked as having to run outside a transaction, so the whole list can be
    // applied in one.
    EXPECT_TRUE(std::ranges::none_of(*ops, &DiffOp::non_transactional));
}

TEST(MigrationOps, TablesMovedBetweenModules) {
    struct Case {
        TypeRename rename;
        // Only the leading statements; whatever the diff adds after them is not compared.
        std::vector<std::string> expected;
    };
    // The last case also shows the quoting: a double quote inside a name is doubled, so U\"x
    // becomes \"U\"\"x\".
    const std::vector<Case> cases = {
        // The same name: a rename to it would fail.
        {{"a", "T", "b", "T"}, {"ALTER TABLE \"a\".\"T\" SET SCHEMA \"b\";"}},
        {{"a", "T", "default", "U"}, {"ALTER TABLE \"a\".\"T\" SET SCHEMA \"public\";", "ALTER TABLE \"public\".\"T\" RENAME TO \"U\";"}},
        {{"a", "T", "a", "U"}, {"ALTER TABLE \"a\".\"T\" RENAME TO \"U\";"}},
        // Into a module the database lacks: its schema first.
        {{"a", "T", "fresh", "T"}, {"CREATE SCHEMA IF NOT EXISTS \"fresh\";", "ALTER TABLE \"a\".\"T\" SET SCHEMA \"fresh\";"}},
        // Names of no table still give their statements.
        {{"a", "Nope", "a", "U\"x"}, {"ALTER TABLE \"a\".\"Nope\" RENAME TO \"U\"\"x\";"}},
    };
    // Schemas a and b exist and fresh does not, which is what makes one case create its schema
    // first.
    DbState current{.schemas = {"a", "b"}, .tables = {DbTable{.schema = "a", .name = "T"}}};
    for (const auto& c : cases) {
        // The target schema is empty, so the diff may go on to deal with the moved table after the
        // rename.
        const auto ops = diff_schema_ops_with_renames_and_fills(schema_of(SchemaLists{}), current, {c.rename}, {}, {});
        ASSERT_TRUE(ops.has_value()) << ops.error();
        const auto sql = texts(*ops);
        // The smaller of the two sizes keeps the slice inside the list. If there are too few
        // statements, the slice is shorter than expected and the comparison fails.
        EXPECT_EQ(std::vector(sql.begin(), sql.begin() + static_cast<std::ptrdiff_t>(std::min(sql.size(), c.expected.size()))),
                  c.expected);
    }
}

TEST(MigrationSteps, NoRenamesAndFillsJoinTheirTablesStep) {
    // Slug belongs to a table that the diff changes anyway, label to one that it leaves alone, so
    // the two fills must end up in different places.
    const std::vector<Fill> fills = {kFills[0], {"default", "Tag", "label", "'none'"}};
    const auto steps = diff_schema_steps_with_renames_and_fills(blog(true), schema_to_db_state(blog(false)), kTypeRenames,
                                                                kColRenames, fills);
    ASSERT_TRUE(steps.has_value()) << steps.error();
    const auto sql = all_sqls(*steps);
    // The caller renames the tables it confirmed, and the columns.
    EXPECT_FALSE(mentions(sql, "RENAME TO \"Article\";"));
    EXPECT_FALSE(mentions(sql, "RENAME COLUMN"));
    EXPECT_FALSE(mentions(sql, "ALTER TABLE \"a\".\"Post\" SET SCHEMA"));
    EXPECT_FALSE(mentions(sql, "DROP TABLE"));

    // The step is found under the new name even though the old state knows only a::Post.
    const auto* article = find_step(*steps, OpKey::Table{"default", "Article"});
    ASSERT_NE(article, nullptr);
    const auto article_sql = sqls(*article);
    // The junction table, which the caller need not know of, follows its renamed owner first
    // wherever it is still found; then the renamed tables' keys and indexes.
    EXPECT_EQ(std::vector(article_sql.begin(), article_sql.begin() + 3),
              (std::vector<std::string>{
                  "ALTER TABLE IF EXISTS \"a\".\"Post.tags\" SET SCHEMA \"public\";",
                  "ALTER TABLE IF EXISTS \"public\".\"Post.tags\" RENAME TO \"Article.tags\";",
                  "ALTER INDEX IF EXISTS \"public\".\"Post_pkey\" RENAME TO \"Article_pkey\";",
              }));
    // Body gets no fill in this test, so slug's pair closes the step, after the statement that
    // adds the column.
    EXPECT_EQ(std::vector(article_sql.end() - 2, article_sql.end()),
              (std::vector<std::string>{
                  "UPDATE \"public\".\"Article\" SET \"slug\" = lower(\"headline\") WHERE \"slug\" IS NULL;",
                  "ALTER TABLE \"public\".\"Article\" ALTER COLUMN \"slug\" SET NOT NULL;",
              }));
    // The diff leaves Tag alone: its fill is a step of its own, the last.
    const auto& last = steps->back();
    EXPECT_EQ(last.key, (OpKey{OpKey::Table{"default", "Tag"}}));
    // An alteration like one the diff itself would report, with the usual prompt and description,
    // although filling label is all that it does.
    EXPECT_EQ(last.verb, Verb::Alter);
    EXPECT_EQ(last.prompt, "did you alter object type 'default::Tag'?");
    EXPECT_EQ(last.object_desc, "object type 'default::Tag'");
    EXPECT_TRUE(last.required_input.empty());
    EXPECT_EQ(sqls(last), (std::vector<std::string>{"UPDATE \"public\".\"Tag\" SET \"label\" = 'none' WHERE \"label\" IS NULL;",
                                                    "ALTER TABLE \"public\".\"Tag\" ALTER COLUMN \"label\" SET NOT NULL;"}));
}

// m::Book with plain indexes over year, over year and its author link, and over title; then year
// renamed to published_year and the author link to writer.
SchemaDescriptor shelf(bool renamed) {
    const std::string year = renamed ? "published_year" : "year";
    const std::string author = renamed ? "writer" : "author";
    TypeDescriptor book = type("m", "Book", {id_prop(), prop("title"), prop(year, "int4")});
    book.links = {link_to(author, "m::Person")};
    // Indexes name pointers, so the second uses author, the link, while its column is author_id.
    // The title index must stay untouched by the renames.
    book.indexes = {IndexDescriptor{.pointers = {year}}, IndexDescriptor{.pointers = {year, author}},
                    IndexDescriptor{.pointers = {"title"}}, IndexDescriptor{.expression = "." + year + " + 1"}};
    return schema_of({book, type("m", "Person", {id_prop()})});
}

// A user's index over a renamed column takes the name a fresh export gives it, once, rather than
// being built again beside the old one.
TEST(MigrationDiff, IndexesOverRenamedColumnsFollowThem) {
    // Link columns are given by column name, author_id to writer_id, although the index names
    // below contain only the pointer.
    const std::vector<ColRename> renames = {{"m", "Book", "year", "published_year"}, {"m", "Book", "author_id", "writer_id"}};
    // Two statements in all: neither the title index nor the expression index adds one.
    const std::vector<std::string> expected = {
        "ALTER INDEX IF EXISTS \"m\".\"Book__year_idx\" RENAME TO \"Book__published_year_idx\";",
        "ALTER INDEX IF EXISTS \"m\".\"Book__year_author_idx\" RENAME TO \"Book__published_year_writer_idx\";",
    };
    // The spaces around the word let ALTER, CREATE and DROP INDEX all through, so an index that
    // was dropped and built again would show up as an extra entry.
    const auto only_indexes = [](const std::vector<std::string>& sql) {
        std::vector<std::string> out;
        for (const auto& s : sql) {
            if (s.find(" INDEX ") != std::string::npos) out.push_back(s);
        }
        return out;
    };
    const DbState before = schema_to_db_state(shelf(false));
    const auto ops = diff_schema_ops_with_renames_and_fills(shelf(true), before, {}, renames, {});
    ASSERT_TRUE(ops.has_value()) << ops.error();
    EXPECT_EQ(only_indexes(texts(*ops)), expected);
    const auto steps = diff_schema_steps_with_renames_and_fills(shelf(true), before, {}, renames, {});
    ASSERT_TRUE(steps.has_value()) << steps.error();
    // Index renames are part of the steps as well, unlike table and column renames, which the
    // caller makes.
    EXPECT_EQ(only_indexes(all_sqls(*steps)), expected);
}

TEST(MigrationDiff, TheDiffsErrorAndNothingElse) {
    SchemaLists lists;
    lists.types = {type("default", "T", {id_prop()})};
    lists.functions = {FunctionDescriptor{.name = "f", .module = "default", .return_pg_type = "int8", .volatility = "stable",
                                          .body = "3"}};
    const auto schema = schema_of(std::move(lists));
    // Has no entries, so the function body \"3\" cannot be compiled.
    const CannedCompiler compiler;
    const std::vector<TypeRename> renames = {{"default", "Old", "default", "T"}};
    // Renames and fills are given too, so there would be statements to return. The error must take
    // the place of all of them.
    const auto ops = diff_schema_ops_with_renames_and_fills(schema, DbState{}, renames, {}, kFills, compiler);
    ASSERT_FALSE(ops.has_value());
    EXPECT_EQ(ops.error(), "error in function 'default::f' body: cannot compile '3'");
    const auto steps = diff_schema_steps_with_renames_and_fills(schema, DbState{}, renames, {}, kFills, compiler);
    ASSERT_FALSE(steps.has_value());
    // Both forms report the same text, so a caller can treat a failure alike whichever one it
    // uses.
    EXPECT_EQ(steps.error(), ops.error());
}

}  // namespace
