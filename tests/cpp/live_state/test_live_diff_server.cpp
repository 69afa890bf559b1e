// A migration diffed against the live state of a database the export built: the catalogue read
// back must not make the diff rebuild what is there. Views and functions are hashed and rendered
// differently by the schema side and by the catalogue, so their steps may come back; they must
// then apply cleanly.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/diff_engine.hpp"
#include "core/export/export_schema.hpp"
#include "core/live_state/state_from_catalogue.hpp"
#include "core/stdlib/ddl.hpp"
#include "diff/diff_support.hpp"
#include "export/kitchen_sink.hpp"
#include "migrate/catalogue.hpp"
#include "pgcon/pgcon_support.hpp"
#include "pgcon/pool.hpp"
#include "support/pg.hpp"

namespace {

using namespace zorva;
using zorva::testing::PgSession;

// Statements that would mean the live state was misread: a structure the export created
// would be created, dropped, checked, retyped, given its default or its keys again.
bool rebuilds_structure(std::string_view sql) {
    for (std::string_view word : {"CREATE TABLE", "DROP TABLE", "ADD COLUMN", "DROP COLUMN", "CREATE INDEX",
                                  "CREATE UNIQUE INDEX", "DROP INDEX", "CREATE SCHEMA", "DROP SCHEMA", "PARTITION",
                                  "CHECK (", " TYPE ", "SET DEFAULT", "DROP DEFAULT", "ADD CONSTRAINT",
                                  "DROP CONSTRAINT"}) {
        if (sql.find(word) != std::string_view::npos) return true;
    }
    return false;
}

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

    const auto steps = diff::diff_inner(schema, live, true, {}, compiler);
    ASSERT_TRUE(steps.has_value()) << steps.error();
    for (const auto& step : *steps) {
        // What is left is printed so that a change in it shows in the test's output.
        std::cout << "[ live step ] " << step.key.kind() << ": " << step.prompt << "\n";
        for (const auto& op : step.resolved_ddl({})) {
            EXPECT_FALSE(rebuilds_structure(op.sql)) << step.prompt << "\n" << op.sql;
            const auto first_line = op.sql.substr(0, op.sql.find('\n'));
            std::cout << "              " << first_line << "\n";
        }
    }
    ASSERT_FALSE(HasFailure());

    zorva::testing::run_steps(s, *steps);
}

}  // namespace
