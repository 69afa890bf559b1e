/*
 * Builds a fresh database for a test suite by loading the stdlib export and then the SQL fixture,
 * and turns query results into plain strings that tests can compare.
 */
#include "sql/fixture_db.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/stdlib/ddl.hpp"

namespace zorva::testing {
namespace {

std::string read_fixture() {
    std::ifstream in(std::string(ZORVA_SOURCE_DIR) + "/tests/cpp/sql/server_fixture.sql", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::unique_ptr<FixtureDb> FixtureDb::open() {
    const auto server = server_dsn();
    if (server.empty()) return nullptr;
    return std::make_unique<FixtureDb>(server);
}

// The session connects through db_.dsn(), so db_ must stay declared before pg_; destruction then
// also ends the session first.
FixtureDb::FixtureDb(const std::string& server) : db_(server), pg_(db_.dsn()) {
    pg_.exec("SET client_min_messages = warning");
    pg_.exec(stdlib::export_stdlib());
    pg_.exec(read_fixture());
}

Rows FixtureDb::column0(const std::string& sql, const Params& params) {
    auto rows = pg_.column0(sql, params);
    if (!rows) return {"refused: " + rows.error() + "\n" + sql};
    Rows texts;
    for (const auto& r : *rows) texts.push_back(r ? *r : "NULL");
    return texts;
}

// Both macros return from this function only, so code after the call in SetUp still runs.
void require(const FixtureDb* db) {
    if (db != nullptr) return;
    if (database_required()) FAIL() << "ZORVA_TEST_DSN is not set, but CI=true requires the database tests";
    GTEST_SKIP() << "ZORVA_TEST_DSN is not set: start a server with scripts/pg start";
}

}  // namespace zorva::testing
