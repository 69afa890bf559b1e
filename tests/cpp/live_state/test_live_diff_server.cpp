// A migration diffed against the live state of a database the export built: the catalogue read
// back must not make the diff rebuild what is there, nor write again the views and functions it
// prints otherwise than the export wrote them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/diff/diff_engine.hpp"
#include "core/diff/implied_state.hpp"
#include "core/diff/migration_diff.hpp"
#include "core/export/export_schema.hpp"
#include "core/live_state/state_from_catalogue.hpp"
#include "core/stdlib/ddl.hpp"
#include "diff/diff_support.hpp"
#include "export/builders.hpp"
#include "export/kitchen_sink.hpp"
#include "migrate/catalogue.hpp"
#include "pgcon/pgcon_support.hpp"
#include "pgcon/pool.hpp"
#include "support/pg.hpp"

namespace {

using namespace zorva;
using zorva::testing::PgSession;

class LiveDiffServer : public zorva::testing::PgTest {};

TEST_F(LiveDiffServer, AMigrationAgainstTheLiveStateOfTheExportRebuildsNothing) {
    const auto schema = zorva::testing::kitchen_sink_schema();
    const auto compiler = zorva::testing::kitchen_sink_compiler();
    PgSession s(dsn());
    s.exec(stdlib::export_stdlib());
    const auto script = export_::export_schema(schema, compiler);
    ASSERT_TRUE(script.has_value()) << script.error().message();
    s.exec(*script);

    auto pool = zorva::testing::ok(zorva::testing::run(pgcon::PgPool::connect(dsn(), 1)));
    auto rows = zorva::testing::run(migrate::read_catalogue(pool));
    ASSERT_TRUE(rows) << rows.error().display();
    const diff::DbState live = live_state::state_from_catalogue(*rows);

    // Neither a migration nor a plain diff finds anything to do; what is left shows by its first lines.
    for (const bool migration : {true, false}) {
        const auto steps = diff::diff_inner(schema, live, migration, {}, compiler);
        ASSERT_TRUE(steps.has_value()) << steps.error();
        std::string left;
        for (const auto& step : *steps) {
            for (const auto& op : step.ops) left += op.sql.substr(0, op.sql.find('\n')) + "\n";
        }
        EXPECT_EQ(left, "") << (migration ? "migration" : "plain diff");
    }
}

// Every constraint and index name of the user's tables, with its table.
const std::string kNamesSql =
    "SELECT string_agg(name, ',' ORDER BY name) FROM ("
    "SELECT conrelid::regclass::text || ':' || conname AS name FROM pg_constraint c JOIN pg_namespace n ON n.oid = "
    "c.connamespace WHERE n.nspname IN ('public', 'lib') AND c.conrelid <> 0 "
    "UNION ALL SELECT schemaname || '.' || tablename || ':' || indexname FROM pg_indexes WHERE schemaname IN ('public', "
    "'lib')) names";

// Book (in module lib) becomes default::Novel: its keys and indexes, its junction table's and
// those PostgreSQL named itself, end as a fresh export of the new schema names them, whether
// the diff ran against the database or against the snapshot stored with the first schema.
TEST_F(LiveDiffServer, ARenamedTableEndsAsAFreshExportOfTheNewSchema) {
    using namespace zorva::testing::build;
    const auto library = [](bool renamed) {
        TypeDescriptor book = type(renamed ? "default" : "lib", renamed ? "Novel" : "Book",
                                   {id_prop(), prop("title"), prop("isbn", "text", true)});
        book.properties[2].is_exclusive = true;
        book.indexes = {schema::IndexDescriptor{.pointers = {"title"}}};
        book.links = {link_to("author", "default::Author")};
        book.multilinks = {multi("tags", "default::Tag")};
        return schema_of({type("default", "Author", {id_prop()}), type("default", "Tag", {id_prop()}), book});
    };
    const auto names_of_fresh = [&] {
        zorva::testing::TempDatabase fresh(zorva::testing::server_dsn());
        PgSession f(fresh.dsn());
        f.exec(stdlib::export_stdlib());
        f.exec(export_::export_schema(library(true)).value());
        return zorva::testing::query_scalar(fresh.dsn(), kNamesSql);
    };
    const std::string expected = names_of_fresh();
    ASSERT_NE(expected.find("Novel_pkey"), std::string::npos) << expected;

    enum class Road { OpsAgainstLive, OpsAgainstSnapshot, StepsAgainstLive };
    for (const Road road : {Road::OpsAgainstLive, Road::OpsAgainstSnapshot, Road::StepsAgainstLive}) {
        const bool against_live = road != Road::OpsAgainstSnapshot;
        zorva::testing::TempDatabase db(zorva::testing::server_dsn());
        PgSession s(db.dsn());
        s.exec(stdlib::export_stdlib());
        s.exec(export_::export_schema(library(false)).value());
        s.exec("INSERT INTO \"Author\" DEFAULT VALUES; INSERT INTO \"Tag\" DEFAULT VALUES;"
               "INSERT INTO lib.\"Book\" (title, isbn, author_id) SELECT 'T', 'I', id FROM \"Author\";"
               "INSERT INTO lib.\"Book.tags\" SELECT b.id, t.id FROM lib.\"Book\" b, \"Tag\" t;");
        diff::DbState current = diff::schema_to_db_state(library(false));
        if (against_live) {
            auto pool = zorva::testing::ok(zorva::testing::run(pgcon::PgPool::connect(db.dsn(), 1)));
            auto rows = zorva::testing::run(migrate::read_catalogue(pool));
            ASSERT_TRUE(rows) << rows.error().display();
            current = live_state::state_from_catalogue(*rows);
        }
        const std::vector<diff::TypeRename> renames = {{"lib", "Book", "default", "Novel"}};
        if (road == Road::StepsAgainstLive) {
            const auto steps = diff::diff_schema_steps_with_renames_and_fills(library(true), current, renames, {}, {});
            ASSERT_TRUE(steps.has_value()) << steps.error();
            // The caller renames the tables.
            s.exec("ALTER TABLE lib.\"Book\" SET SCHEMA public; ALTER TABLE \"Book\" RENAME TO \"Novel\";"
                   "ALTER TABLE lib.\"Book.tags\" SET SCHEMA public; ALTER TABLE \"Book.tags\" RENAME TO \"Novel.tags\";");
            zorva::testing::run_steps(s, *steps);
        } else {
            const auto ops = diff::diff_schema_ops_with_renames_and_fills(library(true), current, renames, {}, {});
            ASSERT_TRUE(ops.has_value()) << ops.error();
            zorva::testing::run_ops(s, *ops);
        }
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(zorva::testing::query_scalar(db.dsn(), kNamesSql), expected) << static_cast<int>(road);
        EXPECT_EQ(zorva::testing::query_scalar(db.dsn(), "SELECT count(*) FROM \"Novel.tags\" JOIN \"Novel\" n ON "
                                                         "n.id = source WHERE n.author_id IS NOT NULL"),
                  "1");
    }
}

}  // namespace
