/*
 * Wraps a libpq connection so that tests can compare raw binary values with what the server itself
 * sends and accepts. Results are copied into C++ values before their handle frees them. Failures
 * surface as exceptions, except that send returns a server error as text so a test can assert on
 * it.
 */
#include "pgcon/pg_binary.hpp"

#include <stdexcept>

namespace zorva::testing {
namespace {

using Result = CHandle<PGresult, PQclear>;

// Accepts statements with and without rows. The message is read from the connection, so this must
// run before the next command on it.
void check(PGconn* c, const Result& r, const std::string& sql) {
    const auto st = PQresultStatus(r.get());
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        throw std::runtime_error("query failed: " + sql + ": " + PQerrorMessage(c));
    }
}

}  // namespace

BinaryConn::BinaryConn(const std::string& dsn) {
    // The final 1 in the connect call lets dbname hold a whole connection string. As options comes
    // later, it overrides options given there, which keeps time zone and interval text
    // predictable.
    const char* keys[] = {"dbname", "options", nullptr};
    const char* values[] = {dsn.c_str(), "-c timezone=UTC -c intervalstyle=iso_8601", nullptr};
    conn_.reset(PQconnectdbParams(keys, values, 1));
    if (PQstatus(conn_.get()) != CONNECTION_OK) {
        throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(conn_.get()));
    }
}

BinaryValue BinaryConn::fetch(const std::string& sql) {
    Result r{PQexecParams(conn_.get(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1)};
    check(conn_.get(), r, sql);
    // A statement that returns no rows still passes check, so the row count is tested separately.
    if (PQntuples(r.get()) < 1) throw std::runtime_error("no row: " + sql);
    BinaryValue v;
    v.oid = PQftype(r.get(), 0);
    if (!PQgetisnull(r.get(), 0, 0)) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(PQgetvalue(r.get(), 0, 0));
        // The length comes from libpq because binary data may contain zero bytes.
        v.bytes.emplace(p, p + PQgetlength(r.get(), 0, 0));
    }
    return v;
}

std::string BinaryConn::send(const std::string& sql, std::uint32_t param_oid,
                             const std::optional<std::string>& bytes) {
    const Oid types[] = {param_oid};
    // A null pointer sends SQL NULL, whereas an empty string sends a zero-length value.
    const char* values[] = {bytes ? bytes->data() : nullptr};
    const int lengths[] = {bytes ? static_cast<int>(bytes->size()) : 0};
    const int formats[] = {1};
    Result r{PQexecParams(conn_.get(), sql.c_str(), 1, types, values, lengths, formats, 0)};
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        return std::string("ERROR: ") + PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
    }
    if (PQgetisnull(r.get(), 0, 0)) return "NULL";
    return PQgetvalue(r.get(), 0, 0);
}

std::vector<pgcon::DiscoveryRow> BinaryConn::discovery_rows() {
    const std::string sql(pgcon::kDiscoverTypesSql);
    Result r{PQexec(conn_.get(), sql.c_str())};
    check(conn_.get(), r, sql);
    std::vector<pgcon::DiscoveryRow> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        // NULL arrives as empty text, so in either numeric column it makes stoll throw.
        rows.push_back({std::stoll(PQgetvalue(r.get(), i, 0)), PQgetvalue(r.get(), i, 1),
                        std::stoll(PQgetvalue(r.get(), i, 2)), PQgetvalue(r.get(), i, 3)});
    }
    return rows;
}

std::uint32_t BinaryConn::type_oid(const std::string& name) {
    // The server resolves the name: int4 comes back as "23", and an unknown type fails in check.
    const std::string sql = "SELECT '" + name + "'::regtype::oid";
    Result r{PQexec(conn_.get(), sql.c_str())};
    check(conn_.get(), r, sql);
    return static_cast<std::uint32_t>(std::stoul(PQgetvalue(r.get(), 0, 0)));
}

void BinaryConn::exec(const std::string& sql) {
    Result r{PQexec(conn_.get(), sql.c_str())};
    check(conn_.get(), r, sql);
}

}  // namespace zorva::testing
