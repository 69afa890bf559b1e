#pragma once
// Test databases on the scratch server: each test that touches the database
// gets a fresh one and drops it afterwards.
#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorva::testing {

// The server's DSN from ZORVA_TEST_DSN, or empty.
std::string server_dsn();

// True when database tests must run (CI=true): a missing DSN is then a failure.
bool database_required();

// A fresh database (CREATE DATABASE ... TEMPLATE template0), dropped on destruction.
class TempDatabase {
public:
    explicit TempDatabase(const std::string& server);
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    const std::string& dsn() const { return dsn_; }
    const std::string& name() const { return name_; }

private:
    std::string server_;
    std::string name_;
    std::string dsn_;
};

// Fixture base for database tests: skips with a reason locally when there is
// no server, fails under CI.
class PgTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::string& dsn() const { return db_->dsn(); }

private:
    std::unique_ptr<TempDatabase> db_;
};

// One libpq connection held for a series of statements.
class PgSession {
public:
    explicit PgSession(const std::string& dsn);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // Runs statements (several may be given at once), failing the test on error.
    void exec(const std::string& sql);
    // Runs one statement with text parameters (nullopt is NULL; the server infers the
    // types) and returns column 0 of each row in text form (nullopt for NULL), or the
    // server's error message.
    std::expected<std::vector<std::optional<std::string>>, std::string> column0(
        const std::string& sql, const std::vector<std::optional<std::string>>& params);

private:
    struct Handle;
    std::unique_ptr<Handle> conn_;
};

// Runs one statement with libpq and returns the first column of the first row.
std::string query_scalar(const std::string& dsn, const std::string& sql);
// Runs statements with libpq, failing the test on error.
void exec(const std::string& dsn, const std::string& sql);

}  // namespace zorva::testing
