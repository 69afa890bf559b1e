/*
 * Runs SQL for the tests through libpq, with handles that call PQfinish and PQclear when they go
 * out of scope. Errors are thrown as runtime_error, except in column0, which returns a failed
 * statement's message. PgTest holds one TempDatabase from SetUp to TearDown, and tests reach it by
 * its DSN. The free functions connect anew on each call, so SET and temporary tables do not carry
 * over, while PgSession keeps its connection.
 */
#include "support/pg.hpp"

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "common/handle.hpp"

namespace zorva::testing {
namespace {

using Conn = CHandle<PGconn, PQfinish>;
using Result = CHandle<PGresult, PQclear>;

Conn connect(const std::string& dsn) {
    Conn c{PQconnectdb(dsn.c_str())};
    if (PQstatus(c.get()) != CONNECTION_OK) {
        throw std::runtime_error("cannot connect to " + dsn + ": " + PQerrorMessage(c.get()));
    }
    return c;
}

Result run(PGconn* c, const std::string& sql) {
    // PQexec takes several statements at once but returns only the last result, so that is the one
    // the caller sees.
    Result r{PQexec(c, sql.c_str())};
    const auto st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        throw std::runtime_error("query failed: " + sql + ": " + PQresultErrorMessage(r.get()));
    }
    return r;
}

// Replaces the database name in a DSN of the URI form the scripts hand out.
std::string with_database(const std::string& dsn, const std::string& db) {
    const auto scheme = dsn.find("://");
    const auto slash = dsn.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (scheme == std::string::npos || slash == std::string::npos) {
        return dsn + " dbname=" + db;
    }
    const auto query = dsn.find('?', slash);
    return dsn.substr(0, slash + 1) + db + (query == std::string::npos ? "" : dsn.substr(query));
}

}  // namespace

std::string server_dsn() {
    const char* v = std::getenv("ZORVA_TEST_DSN");
    return v == nullptr ? std::string() : std::string(v);
}

bool database_required() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

TempDatabase::TempDatabase(const std::string& server) : server_(server) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    // The random part separates processes sharing a server, the counter databases within one
    // process. Lower-case letters, digits and underscores need no quoting in the SQL.
    name_ = "zt_" + std::to_string(rd()) + "_" + std::to_string(counter++);
    auto c = connect(server_);
    run(c.get(), "CREATE DATABASE " + name_ + " TEMPLATE template0");
    dsn_ = with_database(server_, name_);
}

TempDatabase::~TempDatabase() {
    try {
        auto c = connect(server_);
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        run(c.get(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
        // The scratch server is thrown away after the run; a leftover database harms nothing.
    }
}

void PgTest::SetUp() {
    const auto server = server_dsn();
    if (server.empty()) {
        // Both macros return from SetUp, so db_ stays null, and GoogleTest then leaves out the
        // test body.
        if (database_required()) FAIL() << "ZORVA_TEST_DSN is not set, but CI=true requires the database tests";
        GTEST_SKIP() << "ZORVA_TEST_DSN is not set: start a server with scripts/pg start";
    }
    db_ = std::make_unique<TempDatabase>(server);
}

void PgTest::TearDown() { db_.reset(); }

struct PgSession::Handle {
    Conn c;
};

PgSession::PgSession(const std::string& dsn) : conn_(new Handle{connect(dsn)}) {}
// Defined here, where Handle is complete, because unique_ptr needs the full type to delete it.
PgSession::~PgSession() = default;

void PgSession::exec(const std::string& sql) { run(conn_->c.get(), sql); }

std::expected<std::vector<std::optional<std::string>>, std::string> PgSession::column0(
    const std::string& sql, const std::vector<std::optional<std::string>>& params) {
    // Holds pointers into params without copying the text; a null pointer is sent as SQL NULL.
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    Result r{PQexecParams(conn_->c.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                          nullptr, 0)};
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK && PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        return std::unexpected(std::string(PQresultErrorMessage(r.get())));
    }
    std::vector<std::optional<std::string>> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        if (PQgetisnull(r.get(), i, 0)) {
            rows.emplace_back();
        } else {
            rows.emplace_back(PQgetvalue(r.get(), i, 0));
        }
    }
    return rows;
}

std::string query_scalar(const std::string& dsn, const std::string& sql) {
    auto c = connect(dsn);
    auto r = run(c.get(), sql);
    if (PQntuples(r.get()) < 1 || PQnfields(r.get()) < 1) throw std::runtime_error("no rows: " + sql);
    // NULL and an empty string both come back as an empty string.
    return PQgetisnull(r.get(), 0, 0) ? std::string() : std::string(PQgetvalue(r.get(), 0, 0));
}

void exec(const std::string& dsn, const std::string& sql) {
    auto c = connect(dsn);
    run(c.get(), sql);
}

}  // namespace zorva::testing
