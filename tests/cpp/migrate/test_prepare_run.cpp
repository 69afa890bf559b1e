/*
 * Checks that a parsed migration file is cut into ordered steps and statements, and that a body
 * which no longer fits its ID is refused. Both tests get their input from file_of.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/migrate/prepare_run.hpp"
#include "core/migration/migration_file.hpp"

namespace {

using namespace zorva::migrate;
using zorva::migration::MigrationFile;

// Rendering and parsing again gives the file an ID that fits its body. The parse result is
// dereferenced unchecked, so the body must be one that parses.
MigrationFile file_of(const std::string& body) {
    return *zorva::migration::parse(zorva::migration::render_file("initial", body, {}), "0001.sql");
}

TEST(PrepareRun, KeepsEveryStepWithItsIndexAndCutsItIntoStatements) {
    const MigrationFile file = file_of(
        "\n-- zorva:step\n  CREATE TABLE t (c int);\n  INSERT INTO t VALUES (1) ;\n"
        "-- zorva:step non-transactional\nCREATE INDEX CONCURRENTLY IF NOT EXISTS i1 ON t (c);\n-- zorva:step\n");
    auto run = prepare_run(file);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->id, file.id);
    EXPECT_EQ(run->onto, "initial");
    EXPECT_EQ(run->filename, "0001.sql");
    // Three markers give four steps: the blank text before the first marker is step 0, and the
    // last marker opens an empty step 3. Step text keeps its closing semicolon, while the
    // statements lose it.
    const std::vector<RunStep> steps = {
        {true, "", {}},
        {true,
         "CREATE TABLE t (c int);\n  INSERT INTO t VALUES (1) ;",
         {{"CREATE TABLE t (c int)", std::nullopt}, {"INSERT INTO t VALUES (1)", std::nullopt}}},
        {false,
         "CREATE INDEX CONCURRENTLY IF NOT EXISTS i1 ON t (c);",
         {{"CREATE INDEX CONCURRENTLY IF NOT EXISTS i1 ON t (c)", ConcurrentIndex{"i1", "\"t\""}}}},
        {true, "", {}},
    };
    EXPECT_EQ(run->steps, steps);
}

TEST(PrepareRun, RefusesAFileEditedAfterItsIdWasComputed) {
    MigrationFile file = file_of("CREATE TABLE t (c int);\n");
    // The ID stays as it was computed for the shorter body, so the two no longer match.
    file.body += "DROP TABLE t;\n";
    auto run = prepare_run(file);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().kind(), zorva::migration::MigrationError::Kind::IdMismatch);
}

}  // namespace
