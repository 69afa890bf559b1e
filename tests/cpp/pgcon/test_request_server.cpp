// What a request sends, read from the protocol trace of the pool's one
// connection: globals set once and never again for the same statement, a row
// of a type the registry does not know decoded again rather than run again
// (the statement may have written), and a cached statement that a schema
// change made stale prepared again and run once more, outside a transaction
// only.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pgcon/pgcon_support.hpp"
#include "pgcon/pool.hpp"
#include "pgcon/transaction.hpp"

namespace {

using namespace zorva::pgcon;
using zorva::testing::debug_rows;
using zorva::testing::ok;
using zorva::testing::query_scalar;
using zorva::testing::run;
using namespace zorva::testing::requests;

constexpr const char* kSetGlobals = "SELECT set_config('zorva.globals', $1, false)";

// The messages the client sends on the pool's connection while it lives (the
// pool must have room for one connection only, so every request uses it).
class SentMessages {
public:
    explicit SentMessages(const PgPool& pool) : pool_(pool), file_(std::tmpfile()) {
        auto client = ok(run(pool_.checkout()));
        PQtrace(client->raw(), file_);
        PQsetTraceFlags(client->raw(), PQTRACE_SUPPRESS_TIMESTAMPS);
    }
    ~SentMessages() {
        stop();
        std::fclose(file_);
    }

    // How many times the statement with this text was prepared, and bound to
    // run.
    int parses(const std::string& sql) {
        read();
        return parses_[sql];
    }
    int binds(const std::string& sql) {
        read();
        return binds_[sql];
    }

private:
    void stop() {
        if (stopped_) return;
        stopped_ = true;
        auto client = ok(run(pool_.checkout()));
        PQuntrace(client->raw());
    }

    // Lines "F\t<length>\t<message>\t <fields>" for what the client sent,
    // each text field double-quoted.
    void read() {
        stop();
        if (read_) return;
        read_ = true;
        std::rewind(file_);
        std::map<std::string, std::string> texts;  // statement name -> SQL
        std::string line;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            if (line.starts_with("F\t")) {
                const auto fields = quoted(line);
                if (line.find("\tParse\t") != std::string::npos && fields.size() >= 2) {
                    texts[fields[0]] = fields[1];
                    ++parses_[fields[1]];
                } else if (line.find("\tBind\t") != std::string::npos && fields.size() >= 2) {
                    ++binds_[texts[fields[1]]];
                }
            }
            line.clear();
        }
    }

    static std::vector<std::string> quoted(const std::string& line) {
        std::vector<std::string> out;
        for (std::size_t i = line.find('"'); i != std::string::npos; i = line.find('"', i)) {
            const auto end = line.find('"', i + 1);
            if (end == std::string::npos) break;
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        }
        return out;
    }

    const PgPool& pool_;
    std::FILE* file_;
    bool stopped_ = false;
    bool read_ = false;
    std::map<std::string, int> parses_;
    std::map<std::string, int> binds_;
};

class RequestServer : public zorva::testing::PgTest {
protected:
    PgPool pool() { return ok(run(PgPool::connect(dsn(), 1))); }
    std::string count(const char* table) const {
        return query_scalar(dsn(), std::string("SELECT count(*) FROM ") + table);
    }
};

TEST_F(RequestServer, AnUnknownTypeIsHealedWithoutRunningTheStatementTwice) {
    auto p = pool();
    // Created after the pool learnt the types: the first row carries an OID
    // the registry does not know, after the server ran the insert.
    query_scalar(dsn(), "CREATE TYPE mood AS ENUM ('happy'); CREATE TABLE t (m mood); SELECT 1");
    const std::string insert =
        "WITH i AS (INSERT INTO t VALUES ('happy') RETURNING m) "
        "SELECT ROW(m, current_setting('zorva.globals', true)) FROM i";
    {
        SentMessages sent(p);
        EXPECT_EQ(debug_rows(ok(run(query_typed_with_globals(p, insert, {}, "{\"a\":1}")))),
                  "[Composite([Str(\"happy\"), Str(\"{\\\"a\\\":1}\")])]");
        EXPECT_EQ(sent.binds(kSetGlobals), 1);
        EXPECT_EQ(sent.binds(insert), 1);
    }
    EXPECT_EQ(count("t"), "1");
    EXPECT_TRUE(p.types()->is_enum(static_cast<std::uint32_t>(std::stoul(query_scalar(dsn(), "SELECT 'mood'::regtype::oid")))));

    // The count form decodes nothing, so nothing is healed; without globals
    // no set_config is sent.
    query_scalar(dsn(), "CREATE TYPE size AS ENUM ('big'); SELECT 1");
    SentMessages sent(p);
    EXPECT_EQ(ok(run(execute_typed(p, "SELECT 'big'::size", {}))), 1u);
    EXPECT_EQ(sent.binds("SELECT 'big'::size"), 1);
    EXPECT_EQ(sent.binds(kSetGlobals), 0);
}

TEST_F(RequestServer, AStaleStatementIsPreparedAgainAndRunOnceMoreWithoutItsGlobals) {
    // Known to the pool from the start: no heal empties the statement cache
    // before the schema changes.
    query_scalar(dsn(), "CREATE TYPE mood AS ENUM ('ok'); CREATE TABLE t (a int4); INSERT INTO t VALUES (1); SELECT 1");
    auto p = pool();
    const std::string by_type = "SELECT ROW('ok'::mood, current_setting('zorva.globals', true))";
    const std::string by_column = "SELECT a FROM t";
    SentMessages sent(p);
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, by_type, {})))), "[Composite([Str(\"ok\"), Null])]");
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, by_column, {})))), "[I64(1)]");

    // Another session rebuilds the type and retypes the column: both cached
    // statements are refused before they run, and each runs once more (the
    // rebuilt type is then new to the registry: healed as well).
    query_scalar(dsn(), "DROP TYPE mood; CREATE TYPE mood AS ENUM ('ok'); ALTER TABLE t ALTER a TYPE int8; SELECT 1");
    EXPECT_EQ(ok(run(execute_typed(p, by_column, {}))), 1u);
    EXPECT_EQ(debug_rows(ok(run(query_typed_with_globals(p, by_type, {}, "{\"g\":2}")))),
              "[Composite([Str(\"ok\"), Str(\"{\\\"g\\\":2}\")])]");
    EXPECT_EQ(sent.binds(kSetGlobals), 1);
    EXPECT_EQ(sent.parses(by_type), 2);
    EXPECT_EQ(sent.binds(by_type), 3);
    EXPECT_EQ(sent.parses(by_column), 2);
    EXPECT_EQ(sent.binds(by_column), 3);
}

TEST_F(RequestServer, AStaleStatementInsideATransactionFailsAndIsDropped) {
    auto p = pool();
    query_scalar(dsn(), "CREATE TABLE t (a int4); INSERT INTO t VALUES (1); SELECT 1");
    const std::string read = "SELECT a FROM t";
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, read, {})))), "[I64(1)]");
    query_scalar(dsn(), "ALTER TABLE t ALTER a TYPE int8; SELECT 1");

    auto tx = ok(run(p.begin("read_committed")));
    auto failed = run(query_typed(tx, read, {}));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().sqlstate(), "0A000");
    // The failed statement aborted the transaction: nothing was run again.
    auto aborted = run(query_typed(tx, "SELECT 1", {}));
    ASSERT_FALSE(aborted);
    EXPECT_EQ(aborted.error().sqlstate(), "25P02");
    ok(run(PgTransaction::rollback(std::move(tx))));

    // Dropped from the cache: the same text is prepared anew and works.
    SentMessages sent(p);
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, read, {})))), "[I64(1)]");
    EXPECT_EQ(sent.parses(read), 1);
    EXPECT_EQ(sent.binds(read), 1);
}

}  // namespace
