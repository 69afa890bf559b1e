#pragma once
// The database of the writer's server tests: a fresh one holding the internal
// schema and the hand-written fixture (tests/cpp/sql/server_fixture.sql), kept
// for one test suite.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/pg.hpp"

namespace zorva::testing {

using Rows = std::vector<std::string>;
using Params = std::vector<std::optional<std::string>>;

class FixtureDb {
public:
    // None when no server is configured.
    static std::unique_ptr<FixtureDb> open();

    explicit FixtureDb(const std::string& server);

    // Runs statements, failing the test on error.
    void exec(const std::string& sql) { pg_.exec(sql); }
    // Column 0 of every row in text form ("NULL" for null), in the server's order;
    // the server's message and the statement in place of the rows when it refuses it.
    Rows column0(const std::string& sql, const Params& params = {});

private:
    TempDatabase db_;
    PgSession pg_;
};

// For a fixture's SetUp: skips the test without a database, or fails it when CI
// requires one.
void require(const FixtureDb* db);

}  // namespace zorva::testing
