// The migration tool's diffs on a real server: renames and fills keep every row, and a squash
// between two snapshots runs on a database built from the first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/diff/diff_states.hpp"
#include "core/diff/implied_state.hpp"
#include "core/diff/migration_diff.hpp"
#include "core/export/export_schema.hpp"
#include "core/stdlib/ddl.hpp"
#include "diff_support.hpp"
#include "export/builders.hpp"
#include "support/pg.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing::build;
using zorva::testing::PgSession;

// One session, s_, loads the stdlib and runs the schema, data and migration statements of a test.
// value() gets the DSN instead of that session, so a check does not go through the session that
// made the change.
class MigrationServer : public zorva::testing::PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it has to be
        // tested here before anything connects.
        if (IsSkipped() || HasFatalFailure()) return;
        s_ = std::make_unique<PgSession>(dsn());
        s_->exec(zorva::stdlib::export_stdlib());
    }

    void export_schema(const SchemaDescriptor& schema) {
        const auto script = zorva::export_::export_schema(schema);
        ASSERT_TRUE(script.has_value()) << script.error().message();
        s_->exec(*script);
    }

    void run(const std::vector<DiffOp>& ops) { zorva::testing::run_ops(*s_, ops); }

    std::string value(const std::string& sql) { return zorva::testing::query_scalar(dsn(), sql); }

    std::unique_ptr<PgSession> s_;
};

// The required columns of a table, by name.
std::string not_null_columns(const std::string& table) {
    // The name lands inside a regclass literal, so a mixed-case table needs its own double quotes,
    // as the call for "Article" shows. System columns have negative attnum values and a dropped
    // column keeps its row in pg_attribute, so both are filtered out.
    return "SELECT string_agg(attname, ',' ORDER BY attname) FROM pg_attribute WHERE attrelid = '" + table +
           "'::regclass AND attnum > 0 AND attnotnull AND NOT attisdropped";
}

TEST_F(MigrationServer, RenamesAndFillsKeepEveryRowAndLink) {
    // Both sides of the diff come from one builder, so they differ just in what the flag switches:
    // a.Post becomes default.Article, title becomes headline, body turns from nullable to
    // required, and slug is new and required.
    const auto blog = [](bool renamed) {
        TypeDescriptor post = renamed ? type("default", "Article", {id_prop(), prop("headline"), prop("body"), prop("slug")})
                                      : type("a", "Post", {id_prop(), prop("title"), prop("body", "text", true)});
        post.multilinks = {multi("tags", "default::Tag")};
        return schema_of({post, type("default", "Tag", {id_prop(), prop("label")})});
    };
    export_schema(blog(false));
    // The cross join links both posts to both tags, which gives four link rows. Hello has a NULL
    // body, so body cannot become required without a fill.
    s_->exec(
        "INSERT INTO \"Tag\" (\"label\") VALUES ('x'), ('y');"
        "INSERT INTO \"a\".\"Post\" (\"title\", \"body\") VALUES ('Hello', NULL), ('World', 'text');"
        "INSERT INTO \"a\".\"Post.tags\" (\"source\", \"target\") SELECT p.\"id\", t.\"id\" FROM \"a\".\"Post\" p, \"Tag\" t;");

    // The property rename and the fills name the type as default.Article, its name after the type
    // rename. The slug fill reads "headline", so it depends on title having been renamed by the
    // time it runs.
    const auto ops = diff_schema_ops_with_renames_and_fills(
        blog(true), schema_to_db_state(blog(false)), {{"a", "Post", "default", "Article"}},
        {{"default", "Article", "title", "headline"}},
        {{"default", "Article", "slug", "lower(\"headline\")"}, {"default", "Article", "body", "'-'"}});
    ASSERT_TRUE(ops.has_value()) << ops.error();
    run(*ops);
    // Failures inside run() do not end the test, so this stops before the checks read a
    // half-migrated database.
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(value("SELECT string_agg(\"headline\" || ':' || \"slug\" || ':' || \"body\", ',' ORDER BY \"headline\") "
                    "FROM \"Article\""),
              "Hello:hello:-,World:world:text");
    // Joining both ends counts a link only if its source and target ids still match rows, so 4
    // means that no link was lost or left dangling.
    EXPECT_EQ(value("SELECT count(*) FROM \"Article.tags\" l JOIN \"Article\" a ON a.\"id\" = l.\"source\" "
                    "JOIN \"Tag\" t ON t.\"id\" = l.\"target\""),
              "4");
    EXPECT_EQ(value(not_null_columns("\"Article\"")), "body,headline,id,slug");
    EXPECT_EQ(value("SELECT count(*) FROM pg_namespace WHERE nspname = 'a'"), "0");
    // The link rows still follow their post.
    s_->exec("DELETE FROM \"Article\" WHERE \"headline\" = 'Hello'");
    EXPECT_EQ(value("SELECT count(*) FROM \"Article.tags\""), "2");
}

TEST_F(MigrationServer, ASquashRunsOnTheFirstSchemasDatabase) {
    const auto dims = [](bool deeper) {
        NamedTupleDescriptor t{.name = "Dims", .module = "default"};
        for (const char* m : {"w", "h", "d"}) {
            if (std::string_view(m) == "d" && !deeper) break;
            t.members.push_back(TupleMemberDescriptor{.name = m, .kind = {TupleMemberKind::Scalar{"int4"}}});
        }
        return t;
    };
    // A tuple holding the changed one is rebuilt with it; a new one holding it comes after.
    const auto holding = [](std::string name) {
        return NamedTupleDescriptor{.name = std::move(name), .module = "default",
                                    .members = {{.name = "inner", .kind = {TupleMemberKind::Scalar{"__nt__:Dims"}}}}};
    };
    SchemaLists before;
    before.named_tuples = {dims(false), holding("Crate")};
    before.enums = {EnumDescriptor{.name = "Mood", .module = "app", .members = {"happy"}},
                    EnumDescriptor{.name = "Old", .module = "default", .members = {"x"}}};
    const TypeDescriptor user = type("default", "User", {id_prop(), prop("name")});
    TypeDescriptor item = type("app", "Item", {id_prop(), prop("qty", "int4"), prop("code", "text", true), prop("old", "text", true),
                                               prop("dims", "__nt__:Dims", true), prop("mood", "\"app\".\"Mood\"", true),
                                               prop("crate", "__nt__:Crate", true)});
    before.types = {user, item, type("legacy", "Gone", {id_prop()})};

    SchemaLists after;
    after.named_tuples = {dims(true), holding("Crate"), holding("Pack")};
    after.enums = {EnumDescriptor{.name = "Mood", .module = "app", .members = {"happy", "sad"}},
                   EnumDescriptor{.name = "Level", .module = "default", .members = {"low", "high"}}};
    after.scalars = {ScalarDescriptor{.name = "Positive", .module = "default", .pg_type = "int4", .check_constraints = {"VALUE > 0"}}};
    // item was copied into before.types above, so these edits reach the second snapshot alone.
    // Positions count id as 0: 3 is old, replaced by note, and 2 is code, which becomes unique.
    item.properties[3] = prop("note", "text", true);
    // Indexes from the snapshots: a unique one on an existing table, a plain one on a new table.
    item.properties[2].is_exclusive = true;
    item.links = {link_to("owner", "default::User")};
    item.multilinks = {multi("tags", "app::Tag")};
    TypeDescriptor maker = type("fresh", "Maker", {id_prop(), prop("name", "text", true)});
    maker.multilinks = {multi("parts", "app::Item")};
    maker.multilinks[0].is_exclusive = true;
    after.types = {user, item, type("app", "Tag", {id_prop(), prop("label"), prop("dims", "__nt__:Dims", true),
                                                          prop("pack", "__nt__:Pack", true)}),
                   maker};

    // before is copied here because the diff below moves from it.
    export_schema(schema_of(SchemaLists(before)));
    s_->exec(
        "INSERT INTO \"User\" (\"name\") VALUES ('ann');"
        "INSERT INTO \"app\".\"Item\" (\"qty\", \"old\", \"dims\", \"mood\", \"crate\") "
        "VALUES (3, 'o', ROW(1, 2), 'happy', ROW(ROW(5, 6)));");

    const auto ops = diff_states(schema_to_db_state(schema_of(std::move(before))), schema_to_db_state(schema_of(std::move(after))));
    // What the snapshots cannot recreate stands as text for the user.
    std::vector<DiffOp> runnable;
    int comments = 0;
    int concurrent = 0;
    for (const auto& op : ops) {
        ASSERT_EQ(op.sql.find("/* see source */"), std::string::npos) << op.sql;
        if (op.sql.starts_with("-- ")) {
            ++comments;
            EXPECT_EQ(op.sql, "-- TODO: recreate domain \"public\".\"Positive\" (reconstruct DDL from source migrations)");
            continue;
        }
        // PostgreSQL refuses CREATE INDEX CONCURRENTLY inside a transaction block, hence the flag.
        // Just the unique index on code is built this way, since Item already exists; the indexes
        // on new tables are plain. The closing quote after Item keeps "Item.tags" from matching.
        if (op.sql.find("CONCURRENTLY") != std::string::npos) {
            ++concurrent;
            EXPECT_TRUE(op.non_transactional) << op.sql;
            EXPECT_NE(op.sql.find("\"app\".\"Item\""), std::string::npos) << op.sql;
        } else {
            EXPECT_FALSE(op.non_transactional) << op.sql;
        }
        runnable.push_back(op);
    }
    EXPECT_EQ(comments, 1);
    EXPECT_EQ(concurrent, 1);
    run(runnable);
    ASSERT_FALSE(HasFailure());

    // Read as qty 3, h 2, d missing so '-', mood happy with the missing note's '-' right after it,
    // and 6 from the h inside crate. The stored two-field values survive and the added d is NULL.
    EXPECT_EQ(value("SELECT \"qty\" || ' ' || (\"dims\").\"h\" || ' ' || coalesce((\"dims\").\"d\"::text, '-') || ' ' || "
                    "\"mood\"::text || coalesce(\"note\", '-') || ' ' || ((\"crate\").\"inner\").\"h\" FROM \"app\".\"Item\""),
              "3 2 - happy- 6");
    // Ordered by attnum, so position tells how a column was changed: dims and crate keep their
    // places, which dropping and adding them again would not allow, while note and owner_id come
    // last.
    EXPECT_EQ(value("SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute WHERE attrelid = "
                    "'\"app\".\"Item\"'::regclass AND attnum > 0 AND NOT attisdropped"),
              "id,qty,code,dims,mood,crate,note,owner_id");
    EXPECT_EQ(value("SELECT string_agg(enumlabel, ',' ORDER BY enumsortorder) FROM pg_enum WHERE enumtypid = "
                    "'\"app\".\"Mood\"'::regtype"),
              "happy,sad");
    EXPECT_EQ(value("SELECT string_agg(n.nspname || '.' || c.relname, ',' ORDER BY n.nspname, c.relname) FROM pg_class c "
                    "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'r' AND n.nspname IN ('app', 'fresh', 'legacy')"),
              "app.Item,app.Item.tags,app.Tag,fresh.Maker,fresh.Maker.parts");
    EXPECT_EQ(value("SELECT string_agg(indexdef, ',' ORDER BY indexdef) FROM pg_indexes WHERE schemaname IN ('app', 'fresh') "
                    "AND indexname NOT LIKE '%pkey'"),
              "CREATE INDEX \"Item.tags__target_idx\" ON app.\"Item.tags\" USING btree (target),"
              "CREATE UNIQUE INDEX \"Item_code_idx\" ON app.\"Item\" USING btree (code),"
              "CREATE UNIQUE INDEX \"Maker.parts_target_key\" ON fresh.\"Maker.parts\" USING btree (target)");
    EXPECT_EQ(value("SELECT count(*) FROM pg_constraint WHERE conrelid = '\"app\".\"Item\"'::regclass AND contype = 'f'"), "1");
    // The one match is meant to be Level; Old and Dims__new must not be there. An enum's array
    // type has a name of its own, _Level, and is not counted.
    EXPECT_EQ(value("SELECT count(*) FROM pg_type WHERE typname IN ('Old', 'Dims__new') OR typname = 'Level'"), "1");
    // ROW(1, 2, 3) fits only the rebuilt dims. The subquery works as a value because User holds a
    // single row.
    s_->exec("INSERT INTO \"app\".\"Item\" (\"qty\", \"owner_id\", \"dims\") VALUES (4, (SELECT \"id\" FROM \"User\"), ROW(1, 2, 3))");
}

}  // namespace
