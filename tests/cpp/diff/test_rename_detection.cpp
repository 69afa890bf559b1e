/*
 * Compares a database state with a target schema to find renamed tables, renamed columns and
 * required columns whose existing rows need a value, then carries accepted renames out on a list
 * of tables. Most tests build the old side from table() or DbColumn and the new side from the
 * schema builders, call one detector and compare the whole result, so order and absence count as
 * much as content. The type and column detectors also take a Guidance of rejected pairs. Fill
 * detection takes accepted renames instead, since a renamed table would otherwise look new and
 * empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/diff/fill_detection.hpp"
#include "core/diff/rename_detection.hpp"
#include "core/diff/renames.hpp"
#include "diff_support.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing::build;

// Gives all columns one type and makes them nullable, which is enough where names alone decide.
// Tests that depend on types or nullability build their DbColumn values directly.
DbTable table(std::string schema, std::string name, std::vector<std::string> columns, std::string pg_type = "text") {
    DbTable t{.schema = std::move(schema), .name = std::move(name)};
    // The names are moved out of the by-value vector, but pg_type is copied because the next
    // column needs it again.
    for (auto& c : columns) t.columns.push_back(DbColumn{.name = std::move(c), .pg_type = pg_type, .nullable = true});
    return t;
}

// The properties are text and required, and the table takes the type's name, so a type and a table
// of equal module and name are counterparts.
TypeDescriptor props_type(std::string module, std::string name, const std::vector<std::string>& props) {
    TypeDescriptor t = type(std::move(module), std::move(name));
    for (const auto& p : props) t.properties.push_back(prop(p));
    return t;
}

// (old table, new table, confidence) of each candidate, in order.
std::vector<std::string> brief(const std::vector<TypeRenameCandidate>& candidates) {
    std::vector<std::string> out;
    for (const auto& c : candidates) {
        // to_string prints six decimals, so 2/3 appears as 0.666667 and a tiny error in a score
        // would not show here.
        out.push_back(c.old_module + "." + c.old_table + " -> " + c.new_module + "." + c.new_table + " (" + c.new_type_name +
                      ") " + std::to_string(c.confidence));
    }
    return out;
}

// The score divides the names found on both sides by the distinct names of both together, not by
// the longer list. With a, b, c against a, b, d, e that is 2 shared of 5, or 0.4, where the longer
// list would have given 0.5.
TEST(TypeRenames, ConfidenceIsTheShareOfNamesAndStopsBelowFourTenths) {
    struct Case {
        std::vector<std::string> columns;
        std::vector<std::string> props;
        std::vector<std::string> expected;
    };
    // First case: three names are shared and org_id makes the fourth, so 3/4. Third case: 2 shared
    // of 6 is about 0.33, under the limit. In the last one the hidden column is ignored, both
    // sides are empty, and no pair comes out of the zero division that would follow.
    const std::vector<Case> cases = {
        // The link column counts on the old side only; hidden columns not at all.
        {{"id", "name", "email", "org_id", "__search__"}, {"id", "name", "email"}, {"default.Old -> default.New (New) 0.750000"}},
        {{"a", "b", "c"}, {"a", "b", "d", "e"}, {"default.Old -> default.New (New) 0.400000"}},
        {{"a", "b", "c", "f"}, {"a", "b", "d", "e"}, {}},
        {{"__vector__"}, {}, {}},
    };
    for (const auto& c : cases) {
        const DbState current{.tables = {table("default", "Old", c.columns)}};
        const auto target = schema_of({props_type("default", "New", c.props)});
        EXPECT_EQ(brief(detect_type_renames(target, current, {})), c.expected) << c.columns.size();
    }
    const DbState current{.tables = {table("default", "Old", {"a", "b", "c"})}};
    // The limit itself is still accepted. The number is compared directly because the rounded text
    // above could hide a value just below 0.4.
    const auto found = detect_type_renames(schema_of({props_type("default", "New", {"a", "b", "d", "e"})}), current, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].confidence, 0.4);
}

TEST(TypeRenames, BestFirstThenStateOrderAndOnlyTablesAndTypesWithoutCounterpart) {
    // A and C tie at 2 shared names of 3, so their order can only come from their places in the
    // state. B stands between them but scores 1 and moves to the front. Kept would also match N
    // fully, and is left out because the target still has it.
    DbState current{.tables = {table("default", "A", {"id", "name", "zz"}), table("default", "Kept", {"id", "name"}),
                               table("old", "B", {"id", "name"}), table("default", "C", {"id", "name", "zz"})}};
    TypeDescriptor abstract = props_type("default", "Shape", {"id", "name"});
    // Shape has the same names as B and N, so it would be proposed at full confidence if abstract
    // types were not passed over.
    abstract.abstract_ = true;
    auto target = schema_of({props_type("default", "Kept", {"id", "name"}), abstract, props_type("app", "N", {"id", "name"})});
    EXPECT_EQ(brief(detect_type_renames(target, current, {})),
              (std::vector<std::string>{"old.B -> app.N (N) 1.000000", "default.A -> app.N (N) 0.666667",
                                        "default.C -> app.N (N) 0.666667"}));
}

// All four pairs score 1, so what remains after the ban follows the order of tables first and of
// target types second. Detection doesn't settle on one partner per table: B is offered both N and
// M.
TEST(TypeRenames, ARejectedPairIsNeverProposedAgainButOthersOfItsTablesAre) {
    const DbState current{.tables = {table("default", "A", {"id", "name"}), table("default", "B", {"id", "name"})}};
    const auto target = schema_of({props_type("default", "N", {"id", "name"}), props_type("default", "M", {"id", "name"})});
    Guidance guidance;
    // The key is old module, old table, new module, new table, so it bans this one pair and leaves
    // A free to become M.
    guidance.banned_type_renames.insert({"default", "A", "default", "N"});
    // Texts compare exactly.
    guidance.banned_type_renames.insert({"default", "b", "default", "N"});
    EXPECT_EQ(brief(detect_type_renames(target, current, guidance)),
              (std::vector<std::string>{"default.A -> default.M (M) 1.000000", "default.B -> default.N (N) 1.000000",
                                        "default.B -> default.M (M) 1.000000"}));
}

// A renamed link: the old junction table and the new one of the same owner and target, each the
// only match of the other; an owner renamed too (gone from the target, not yet in the state)
// still matches.
TEST(TypeRenames, ARenamedLinkIsItsJunctionTableRenamed) {
    // The table's name joins owner and link with a dot, and the foreign key on the target column
    // is the one place that says which table the link leads to. The source column needs no key
    // here.
    const auto junction = [](std::string name, std::string target) {
        DbTable t = table("default", std::move(name), {"source", "target"}, "uuid");
        t.foreign_keys.push_back({.constraint_name = "k", .local_column = "target", .ref_schema = "default", .ref_table = std::move(target)});
        return t;
    };
    // With id as the single property, an owner under a new name matches its old table at
    // confidence 1.
    const auto owner = [](std::string name, std::vector<MultiLinkDescriptor> links) {
        TypeDescriptor t = props_type("default", std::move(name), {"id"});
        t.multilinks = std::move(links);
        return t;
    };
    struct Case {
        const char* what;
        std::vector<DbTable> tables;
        std::vector<TypeDescriptor> types;
        std::vector<std::string> expected;
    };
    // A junction table can't be judged by its column names, since source and target are the same
    // in each of them; owner and target decide. Two new links to Tag leave no way to tell which
    // one tags became, so nothing is proposed. Novel.tags is no candidate of its own because
    // renaming Book already gives the junction table that name. Shelf exists on both sides, so a
    // link there is not Book's link under another name.
    const std::vector<Case> cases = {
        {"renamed",
         {table("default", "Book", {"id"}), junction("Book.tags", "Tag")},
         {owner("Book", {multi("labels", "default::Tag")})},
         {"default.Book.tags -> default.Book.labels (Book) 1.000000"}},
        {"another target",
         {table("default", "Book", {"id"}), junction("Book.tags", "Tag")},
         {owner("Book", {multi("authors", "default::Author")}), props_type("default", "Author", {"id"})},
         {}},
        {"two new links to the target",
         {table("default", "Book", {"id"}), junction("Book.tags", "Tag")},
         {owner("Book", {multi("labels", "default::Tag"), multi("marks", "default::Tag")})},
         {}},
        {"a kept link is no rename",
         {table("default", "Book", {"id"}), junction("Book.tags", "Tag")},
         {owner("Book", {multi("tags", "default::Tag"), multi("labels", "default::Tag")})},
         {}},
        {"its owner renamed too",
         {table("default", "Book", {"id"}), junction("Book.tags", "Tag")},
         {owner("Novel", {multi("labels", "default::Tag")})},
         {"default.Book -> default.Novel (Novel) 1.000000", "default.Book.tags -> default.Novel.labels (Novel) 1.000000"}},
        {"its owner renamed alone, whose rename takes it along",
         {table("default", "Book", {"id"}), junction("Book.tags", "Tag")},
         {owner("Novel", {multi("tags", "default::Tag")})},
         {"default.Book -> default.Novel (Novel) 1.000000"}},
        {"another owner that stays",
         {table("default", "Book", {"id"}), table("default", "Shelf", {"id"}), junction("Book.tags", "Tag")},
         {owner("Book", {}), owner("Shelf", {multi("labels", "default::Tag")})},
         {}},
    };
    for (const auto& c : cases) {
        DbState current{.tables = c.tables};
        // Tag is put on both sides so that it has a counterpart. Its lone id column would
        // otherwise match Novel fully and add candidates to the cases with a renamed owner.
        current.tables.push_back(table("default", "Tag", {"id"}));
        std::vector<TypeDescriptor> types = c.types;
        types.push_back(props_type("default", "Tag", {"id"}));
        EXPECT_EQ(brief(detect_type_renames(schema_of(std::move(types)), current, {})), c.expected) << c.what;
    }
}

// A pair is proposed when exactly one column of a type went away and exactly one of that type
// appeared. Types are counted apart from each other, so a text pair and a bigint pair can be found
// in the same table.
TEST(ColRenames, OneDroppedAndOneAddedColumnOfATypeText) {
    struct Case {
        const char* what;
        std::vector<DbColumn> columns;
        std::vector<PropertyDescriptor> props;
        std::vector<std::string> expected;  // "old -> new type"
    };
    const auto col = [](std::string name, std::string pg_type) { return DbColumn{.name = std::move(name), .pg_type = std::move(pg_type)}; };
    // With a and b both gone and only c added, either could be the old column, so nothing is
    // guessed. A change from text to int8 is no pair either, as the types must agree. The type
    // reported is the target's in the database's long spelling: int8 comes back as bigint, while
    // the enum keeps its schema-qualified name although the state has the bare one.
    const std::vector<Case> cases = {
        {"one each", {col("id", "uuid"), col("title", "text"), col("__search__", "tsvector")},
         {prop("id", "uuid"), prop("headline")}, {"title -> headline text"}},
        {"two dropped", {col("id", "uuid"), col("a", "text"), col("b", "text")}, {prop("id", "uuid"), prop("c")}, {}},
        {"renamed and retyped", {col("id", "uuid"), col("a", "text")}, {prop("id", "uuid"), prop("b", "int8")}, {}},
        {"per type", {col("a", "text"), col("n", "int8")}, {prop("b"), prop("m", "int8")}, {"n -> m bigint", "a -> b text"}},
        // The database spells the type its own way.
        {"int4 is integer", {col("n", "integer")}, {prop("m", "int4")}, {"n -> m integer"}},
        {"varchar(20) is character varying(20)", {col("n", "character varying(20)")}, {prop("m", "varchar(20)")},
         {"n -> m character varying(20)"}},
        {"varchar(20) is not varchar(30)", {col("n", "character varying(30)")}, {prop("m", "varchar(20)")}, {}},
        {"an enum by its bare name", {col("n", "status")}, {prop("m", "\"public\".\"status\"")},
         {"n -> m \"public\".\"status\""}},
        {"nothing dropped", {col("a", "text")}, {prop("a"), prop("b")}, {}},
    };
    for (const auto& c : cases) {
        const DbState current{.tables = {DbTable{.schema = "app", .name = "T", .columns = c.columns}}};
        const auto found = detect_col_renames(schema_of({type("app", "T", c.props)}), current, {});
        std::vector<std::string> got;
        for (const auto& r : found) {
            EXPECT_EQ(r.module + "." + r.table, "app.T");
            got.push_back(r.old_col + " -> " + r.new_col + " " + r.pg_type);
        }
        // Both lists are sorted because the order between pairs of different types is not part of
        // what is checked here.
        std::ranges::sort(got);
        auto expected = c.expected;
        std::ranges::sort(expected);
        EXPECT_EQ(got, expected) << c.what;
    }
}

TEST(ColRenames, LinkColumnsTakePartAndRejectedPairsAndNewTablesYieldNothing) {
    TypeDescriptor post = type("default", "Post", {prop("id", "uuid")});
    // A link is stored in a column named after it with _id added, so writer takes part as
    // writer_id of type uuid and pairs with the dropped author_id.
    post.links = {link_to("writer", "default::Post")};
    const DbState current{.tables = {DbTable{.schema = "default", .name = "Post",
                                             .columns = {{.name = "id", .pg_type = "uuid"}, {.name = "author_id", .pg_type = "uuid"}}}}};
    // Fresh has no table in the state, so its column x is part of a new table and not a possible
    // new name for anything.
    const auto target = schema_of({post, type("default", "Fresh", {prop("x")})});
    EXPECT_EQ(detect_col_renames(target, current, {}),
              (std::vector<ColRenameCandidate>{{"default", "Post", "author_id", "writer_id", "uuid"}}));
    Guidance guidance;
    // The key is module, table, old column, new column. The ban removes the only pair, and no
    // other is offered in its place.
    guidance.banned_col_renames.insert({"default", "Post", "author_id", "writer_id"});
    EXPECT_TRUE(detect_col_renames(target, current, guidance).empty());
}

// A fill is needed where a required column is new without an SQL default, or where it exists but
// still allows nulls.
TEST(FillRequired, RequiredColumnsOfTablesWithRows) {
    TypeDescriptor t = type("app", "Doc", {id_prop(), prop("fresh"), prop("with_default", "int4"), prop("optional", "text", true),
                                           prop("tightened"), prop("tightened_default", "int4"), prop("already")});
    // A default spares a new column, because adding it with a default gives existing rows that
    // value. It doesn't spare tightened_default: nulls already stored stay null, so the fill is
    // still reported and carries "0" along.
    t.properties[2].default_sql = "7";
    t.properties[5].default_sql = "0";
    t.properties[1].default_vexl = "'x'";  // plays no part
    // The four links repeat the cases of the properties: owner is new and required, loose is
    // optional, kept is already not null, and owner2 exists but is nullable.
    t.links = {link_to("owner", "app::Doc", {}, false), link_to("loose", "app::Doc"), link_to("kept", "app::Doc", {}, false),
               link_to("owner2", "app::Doc", {}, false)};
    const auto col = [](std::string name, std::string pg_type, bool nullable) {
        return DbColumn{.name = std::move(name), .pg_type = std::move(pg_type), .nullable = nullable};
    };
    // The id is nullable here and still not reported. Its default can't be the reason, since
    // tightened_default has one and is reported.
    const DbState current{.tables = {DbTable{.schema = "app", .name = "Doc",
                                             .columns = {col("id", "uuid", true), col("tightened", "text", true),
                                                         col("tightened_default", "integer", true), col("already", "text", false),
                                                         col("kept_id", "uuid", false), col("owner2_id", "uuid", true)}}}};
    const auto target = schema_of({t, type("app", "New", {prop("required")})});
    // Properties come first and links after them, each in declared order. The flag before the
    // default is true for a column that doesn't exist yet and false for one that is there but
    // nullable. New is missing because a table still to be created has no rows to fill.
    EXPECT_EQ(detect_fill_required(target, current),
              (std::vector<FillRequired>{
                  {"app", "Doc", "fresh", "text", "Doc", true, std::nullopt},
                  {"app", "Doc", "tightened", "text", "Doc", false, std::nullopt},
                  {"app", "Doc", "tightened_default", "int4", "Doc", false, "0"},
                  {"app", "Doc", "owner_id", "uuid", "Doc", true, std::nullopt},
                  {"app", "Doc", "owner2_id", "uuid", "Doc", false, std::nullopt},
              }));
}

// Book renamed to Novel with a new required isbn: its rows are under the new name, and the
// column renamed to a required one is filled as the column it was.
TEST(FillRequired, FoundOnATableUnderItsNewName) {
    TypeDescriptor novel = type("default", "Novel", {id_prop(), prop("title"), prop("isbn"), prop("author")});
    const auto col = [](std::string name, bool nullable) {
        return DbColumn{.name = std::move(name), .pg_type = "text", .nullable = nullable};
    };
    const DbState current{.tables = {DbTable{.schema = "default", .name = "Book",
                                             .columns = {col("id", false), col("title", false), col("writer", true)}}}};
    const auto target = schema_of({novel});
    EXPECT_TRUE(detect_fill_required(target, current).empty());  // without the renames: a new table
    // With only the table's rename known, author has no old column behind it and counts as new,
    // just like isbn. The title is not null already and needs nothing.
    EXPECT_EQ(detect_fill_required(target, current, {{"default", "Book", "default", "Novel"}}),
              (std::vector<FillRequired>{{"default", "Novel", "isbn", "text", "Novel", true, std::nullopt},
                                         {"default", "Novel", "author", "text", "Novel", true, std::nullopt}}));
    // The column rename is given under the new table name, Novel. It ties author to the nullable
    // writer column, so the flag turns false: the rows have a column to fill, not one to add.
    EXPECT_EQ(detect_fill_required(target, current, {{"default", "Book", "default", "Novel"}},
                                   {{"default", "Novel", "writer", "author"}}),
              (std::vector<FillRequired>{{"default", "Novel", "isbn", "text", "Novel", true, std::nullopt},
                                         {"default", "Novel", "author", "text", "Novel", false, std::nullopt}}));
    EXPECT_EQ(current.tables[0].name, "Book");
}

TEST(ApplyRenames, MovesTablesWithTheirJunctionTablesThenRenamesColumns) {
    TypeDescriptor article = type("default", "Article", {id_prop(), prop("headline")});
    article.multilinks = {multi("tags", "default::Tag")};
    // This single link goes through a junction type, so it is kept in the table Post.cover and has
    // to move with its owner just as a multilink's table does.
    article.links = {LinkDescriptor{.name = "cover", .target = "default::Tag", .nullable = true, .through = "default::Cover"}};
    TypeDescriptor cover = type("default", "Cover", {id_prop()});
    cover.junction = true;
    const auto target = schema_of({article, type("default", "Tag", {id_prop()}), cover});
    // Only junction tables of the moved owner that the target still has a link for are taken
    // along. Post.gone has no such link and stays, and so does default.Post.tags, whose owner is
    // in another schema.
    std::vector<DbTable> tables = {table("blog", "Post", {"id", "title", "body"}), table("blog", "Post.tags", {"source", "target"}),
                                   table("blog", "Post.cover", {"source", "target"}), table("blog", "Post.gone", {"source"}),
                                   table("default", "Post.tags", {"source"})};
    const std::vector<TypeRename> renames = {{"blog", "Post", "default", "Article"}, {"blog", "Missing", "default", "X"}};
    // Columns are looked up after the tables have moved, so the new table name is the valid one.
    // The entry for blog.Post finds no table by then and leaves body alone; run in the other
    // order, it would rename body to x and miss title. An unknown table or column is passed over.
    const std::vector<ColRename> cols = {{"default", "Article", "title", "headline"}, {"blog", "Post", "body", "x"},
                                         {"default", "Article", "nope", "y"}};
    apply_renames(tables, renames, cols, target);
    std::vector<std::string> got;
    for (const auto& t : tables) {
        std::string line = t.schema + "." + t.name + ":";
        for (const auto& c : t.columns) line += " " + c.name;
        got.push_back(line);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"default.Article: id headline body", "default.Article.tags: source target",
                                             "default.Article.cover: source target", "blog.Post.gone: source",
                                             "default.Post.tags: source"}));
}

}  // namespace
