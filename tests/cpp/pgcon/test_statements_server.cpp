// Statements on pooled connections against the real server: session
// settings, the statement cache, binding, decoding and server errors.
#include <gtest/gtest.h>

#include "common/handle.hpp"
#include "pgcon/pool.hpp"
#include "pgcon/statements.hpp"
#include "pgcon/pgcon_support.hpp"

namespace {

using namespace zorva::pgcon;
using namespace zorva::value;
using zorva::testing::debug;
using zorva::testing::debug_rows;
using zorva::testing::ok;
using zorva::testing::run;
using namespace zorva::testing::requests;

// Session state such as settings and prepared statements belongs to one server connection. Tests
// that look at it ask for a pool of one, so that consecutive statements cannot land on different
// sessions.
class StatementsServer : public zorva::testing::PgTest {
protected:
    PgPool pool(std::size_t size = 2) { return ok(run(PgPool::connect(dsn(), size))); }
};

// The vector copies the values out of the list, because the elements of an initializer_list are
// const. The value at index 0 is bound to $1.
std::vector<DecodedValue> params(std::initializer_list<DecodedValue> values) { return std::vector<DecodedValue>(values); }

TEST_F(StatementsServer, SessionRunsInUtcWithIsoIntervals) {
    auto p = pool();
    // The three settings are joined into a single text column, because query_typed hands back just
    // the first column of a row.
    const auto rows = ok(run(query_typed(p,
        "SELECT current_setting('TimeZone') || ' ' || current_setting('IntervalStyle') || ' ' || "
        "current_setting('client_encoding')",
        {})));
    EXPECT_EQ(debug_rows(rows), "[Str(\"UTC iso_8601 UTF8\")]");
    // Interval text in ISO 8601, time stamps in UTC.
    const auto text = ok(run(query_typed(p,
        "SELECT '1 day 2 hours'::interval::text || ' ' || '2024-01-01 12:00+02'::timestamptz::text", {})));
    // 12:00 at offset +02 is 10:00 in UTC, and one day and two hours is P1DT2H in ISO 8601.
    // Another session time zone or interval style would change this text.
    EXPECT_EQ(debug_rows(text), "[Str(\"P1DT2H 2024-01-01 10:00:00+00\")]");
}

TEST_F(StatementsServer, DsnOptionsAreKeptBeforeTheSessionOnes) {
    // Percent-decoded, the options read "-c work_mem=7777kB -c timezone=Europe/Paris". The odd
    // memory size proves that they reached the server. Appending "?options=" relies on dsn()
    // having no query part of its own.
    auto p = ok(run(PgPool::connect(dsn() + "?options=-c%20work_mem%3D7777kB%20-c%20timezone%3DEurope/Paris", 1)));
    const auto rows = ok(run(query_typed(p,
        "SELECT current_setting('work_mem') || ' ' || current_setting('TimeZone')", {})));
    // Ours come last, so the time zone is UTC whatever the DSN asked.
    EXPECT_EQ(debug_rows(rows), "[Str(\"7777kB UTC\")]");
}

TEST_F(StatementsServer, EnvironmentDoesNotConfigureConnections) {
    // Both variables have to be set before the pool is made, since libpq reads its environment
    // while connecting.
    setenv("PGOPTIONS", "-c work_mem=4321kB", 1);
    setenv("PGCLIENTENCODING", "LATIN1", 1);
    // The helpers' own libpq connections read them: they go with the test.
    zorva::ScopeExit unset([] {
        unsetenv("PGOPTIONS");
        unsetenv("PGCLIENTENCODING");
    });
    auto p = pool(1);
    // The second column does not show in the expected "[Bool(true)]", as query_typed drops it.
    // That is why the encoding is asked for again on its own below.
    const auto rows = ok(run(query_typed(p,
        "SELECT current_setting('work_mem') <> '4321kB', current_setting('client_encoding')", {})));
    EXPECT_EQ(debug_rows(rows), "[Bool(true)]");
    const auto enc = ok(run(query_typed(p, "SELECT current_setting('client_encoding')", {})));
    EXPECT_EQ(debug_rows(enc), "[Str(\"UTF8\")]");
}

TEST_F(StatementsServer, PreparedOnceAndReusedUntilCleared) {
    auto p = pool(1);
    const std::string sql = "SELECT $1::int8 + 1";
    // pg_prepared_statements lists the statements of the current session, so this works because
    // the pool has a single connection. The filter must match the text of sql exactly, which also
    // keeps this query itself out of the list. COALESCE turns the NULL that string_agg gives for
    // no match into an empty string.
    const auto names = [&] {
        return ok(run(query_typed(p,
            "SELECT COALESCE(string_agg(name, ',' ORDER BY name), '') FROM pg_prepared_statements "
            "WHERE statement = 'SELECT $1::int8 + 1'",
            {})));
    };
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, sql, params({I64{1}}))))), "[I64(2)]");
    const auto first = names();
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, sql, params({I64{41}}))))), "[I64(42)]");
    EXPECT_EQ(debug_rows(names()), debug_rows(first));  // one statement, reused
    ASSERT_EQ(first.size(), 1u);
    // An aggregate without GROUP BY returns one row however many statements match, so the row
    // count cannot reveal a duplicate. Two prepared copies would show as two names with a comma
    // between them.
    EXPECT_EQ(debug(first[0]).find(','), std::string::npos);

    // The next run has to prepare the text again. If the old statement had stayed open on the
    // server, names() would then return both names, joined by a comma.
    p.clear_statement_caches();
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, sql, params({I64{2}}))))), "[I64(3)]");
    const auto after = names();
    // A new name; the old statement was closed on the server.
    EXPECT_NE(debug_rows(after), debug_rows(first));
    EXPECT_EQ(debug(after[0]).find(','), std::string::npos) << debug(after[0]);
}

TEST_F(StatementsServer, RowsAndColumnsCornerCases) {
    auto p = pool(1);
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT 1 WHERE false", {})))), "[]");
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT NULL::int4", {})))), "[Null]");
    // A default-constructed DecodedValue is the null value. The cast gives the parameter a type,
    // which the server could not infer from IS NULL alone.
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT $1::text IS NULL", params({DecodedValue()}))))),
              "[Bool(true)]");
    // Both columns called "a" survive, in select order: the Object keeps a list of name and value
    // pairs, and a map would lose one of them.
    EXPECT_EQ(debug_rows(ok(run(query_typed_named(p, "SELECT 1 AS a, 2 AS a, NULL::text AS b", {})))),
              debug_rows(std::vector<DecodedValue>{Object{{{"a", I64{1}}, {"a", I64{2}}, {"b", DecodedValue()}}}}));

    // A row without columns has no column 0: an error, never a crash.
    auto zero = run(query_typed(p, "SELECT FROM generate_series(1, 2)", {}));
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().display(), "the statement returned a row without columns");
    // ...while no rows at all is just empty.
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT FROM generate_series(1, 0)", {})))), "[]");
    // The connection is fine afterwards.
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT 7", {})))), "[I64(7)]");
}

TEST_F(StatementsServer, ExecuteCountsFromTheCommandTag) {
    auto p = pool(1);
    // The command tag of CREATE TABLE has no row count, which is reported as 0, the same as for a
    // DELETE that matches nothing.
    EXPECT_EQ(ok(run(execute_typed(p, "CREATE TABLE t (id int PRIMARY KEY, v text)", {}))), 0u);
    EXPECT_EQ(ok(run(execute_typed(p, "INSERT INTO t SELECT g, 'x' FROM generate_series(1, 5) g", {}))), 5u);
    // Of the ids 1 to 5, those above 2 are 3, 4 and 5, hence 3 rows.
    EXPECT_EQ(ok(run(execute_typed(p, "UPDATE t SET v = $1 WHERE id > $2", params({Str{"y"}, I64{2}})))), 3u);
    EXPECT_EQ(ok(run(execute_typed(p, "DELETE FROM t WHERE id = $1", params({I64{99}})))), 0u);
    // The tag of a SELECT carries a count too, so the result is the number of rows returned and
    // not 0.
    EXPECT_EQ(ok(run(execute_typed(p, "SELECT * FROM t", {}))), 5u);
}

TEST_F(StatementsServer, ParameterTypesComeFromTheServer) {
    auto p = pool(1);
    // The order matters: pair uses both posint and mood, so these two must exist first.
    ok(run(batch_execute(p,
        "CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy');"
        "CREATE DOMAIN posint AS int8 CHECK (VALUE > 0);"
        "CREATE TYPE pair AS (name text, n posint, feel mood);"
        "CREATE TYPE floatrange AS RANGE (subtype = float8);")));
    // The casts make the server report mood, posint, pair and so on as the parameter types, and
    // the values have to be encoded to suit. The client passes no type names of its own. The cases
    // cover an enum, a domain, a composite that contains both, arrays of these, a range and a
    // null.
    const std::pair<const char*, std::vector<DecodedValue>> cases[] = {
        {"SELECT $1::mood::text", params({Str{"happy"}})},
        {"SELECT $1::posint::text", params({I64{5}})},
        {"SELECT $1::pair::text", params({Composite{{Str{"a b"}, I64{3}, Str{"ok"}}}})},
        {"SELECT $1::pair[]::text",
         params({Array{{Composite{{Str{"x"}, I64{1}, Str{"sad"}}}, Composite{{Str{"y"}, I64{2}, DecodedValue()}}}}})},
        {"SELECT $1::mood[]::text", params({Array{{Str{"sad"}, Str{"happy"}}}})},
        {"SELECT $1::floatrange::text", params({Range(std::make_unique<DecodedValue>(F64{1.5}), nullptr, true, false, false)})},
        {"SELECT $1::int4multirange::text", params({DecodedValue()})},
    };
    // Entries match cases by position, and the loop below takes its length from cases, so a new
    // case needs its text at the same index here. A null field prints as nothing, as in (y,2,),
    // while "a b" is quoted for its space. The range with lower bound 1.5, included, and no upper
    // bound prints as [1.5,).
    const char* expected[] = {
        "[Str(\"happy\")]",
        "[Str(\"5\")]",
        "[Str(\"(\\\"a b\\\",3,ok)\")]",
        "[Str(\"{\\\"(x,1,sad)\\\",\\\"(y,2,)\\\"}\")]",
        "[Str(\"{sad,happy}\")]",
        "[Str(\"[1.5,)\")]",
        "[Null]",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto r = run(query_typed(p, cases[i].first, cases[i].second));
        ASSERT_TRUE(r) << cases[i].first << ": " << r.error().display();
        EXPECT_EQ(debug_rows(*r), expected[i]) << cases[i].first;
    }
    // The domain's check runs on the server.
    auto bad = run(query_typed(p, "SELECT $1::posint", params({I64{-1}})));
    ASSERT_FALSE(bad);
    // 23514 is check_violation. The value -1 is a valid int8, so it can be encoded and sent, and
    // it is the domain's rule VALUE > 0 that rejects it. For a domain the server names a schema
    // and a type, here public and posint, instead of a table.
    EXPECT_EQ(bad.error().sqlstate(), "23514");
    EXPECT_EQ(bad.error().violated_scalar(), (std::pair<std::string, std::string>{"public", "posint"}));
}

TEST_F(StatementsServer, UnencodableParameterFailsBeforeRunning) {
    auto p = pool(1);
    ok(run(batch_execute(p, "CREATE TABLE t (n int4)")));
    auto r = run(execute_typed(p, "INSERT INTO t VALUES ($1)", params({Str{"not a number"}})));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Error::Kind::Postgres);
    // The kind is Postgres as for a server error, but there is no SQLSTATE, because the value was
    // rejected on the client. Code that tells the two apart can test for this.
    EXPECT_FALSE(r.error().sqlstate());
    EXPECT_EQ(r.error().display(), "parameter $1: cannot bind a string as a parameter of type \"int4\"");
    ASSERT_NE(r.error().unrepresentable_value(), nullptr);
    // Positions count from 1, like $1 in the SQL text.
    EXPECT_EQ(r.error().unrepresentable_value()->position(), 1u);
    // 1LL << 40 is 1099511627776, well above the int4 maximum of 2147483647. It must be refused,
    // not cut down to its low 32 bits, which are all zero.
    auto out_of_range = run(execute_typed(p, "INSERT INTO t VALUES ($1)", params({I64{1LL << 40}})));
    ASSERT_FALSE(out_of_range);
    EXPECT_EQ(out_of_range.error().display(), "parameter $1: integer 1099511627776 is out of range for type \"int4\"");
    ASSERT_NE(out_of_range.error().unrepresentable_value(), nullptr);
    auto count = run(execute_typed(p, "INSERT INTO t VALUES ($1)", params({I64{1}, I64{2}})));
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().display(), "expected 1 parameters but got 2");
    // Counted over a separate connection: none of the three failed calls inserted a row.
    EXPECT_EQ(zorva::testing::query_scalar(dsn(), "SELECT count(*) FROM t"), "0");
}

TEST_F(StatementsServer, NulBytesAreRefusedBeforeSending) {
    using namespace std::string_literals;
    auto p = pool(1);
    ok(run(batch_execute(p, "CREATE TABLE t (n int)")));
    // libpq would stop at the NUL and run the first statement alone.
    const auto sql = "SELECT 1\0; DROP TABLE t"s;
    auto q = run(query_typed(p, sql, {}));
    ASSERT_FALSE(q);
    EXPECT_EQ(q.error().display(), "SQL text contains a NUL byte");
    // The s suffix keeps the whole literal, whereas a string made from a plain char pointer would
    // end at the NUL. Cut there, this statement would lose its WHERE false and empty the table.
    auto b = run(batch_execute(p, "DELETE FROM t\0 WHERE false"s));
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().display(), "SQL text contains a NUL byte");
    EXPECT_EQ(zorva::testing::query_scalar(dsn(), "SELECT count(*) FROM pg_tables WHERE tablename = 't'"), "1");
    // Cut at the NUL, this would be plain dsn(), and the database name after it would be ignored
    // without a word.
    auto c = run(PgPool::connect(dsn() + "\0?dbname=postgres"s, 1));
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().display(), "connection string contains a NUL byte");
}

TEST_F(StatementsServer, ServerErrorsCarryTheirFields) {
    auto p = pool(1);
    ok(run(batch_execute(p,
        "CREATE SCHEMA app; CREATE TABLE app.users (email text UNIQUE, age int CHECK (age >= 0));"
        "INSERT INTO app.users VALUES ('a@b.c', 1)")));
    auto dup = run(execute_typed(p, "INSERT INTO app.users VALUES ($1, 2)", params({Str{"a@b.c"}})));
    ASSERT_FALSE(dup);
    // A reference into dup, which therefore has to stay alive and unchanged for the checks below.
    const auto& e = dup.error();
    EXPECT_EQ(e.kind(), Error::Kind::Postgres);
    // 23505 is unique_violation. PostgreSQL derived the constraint name users_email_key from the
    // table and the column, as the CREATE TABLE gives none.
    EXPECT_EQ(e.sqlstate(), "23505");
    EXPECT_EQ(e.pg_message(), "duplicate key value violates unique constraint \"users_email_key\"");
    EXPECT_EQ(e.display(), e.pg_message());
    EXPECT_EQ(e.violated_table(), (std::pair<std::string, std::string>{"app", "users"}));
    ASSERT_NE(e.db_error(), nullptr);
    EXPECT_EQ(e.db_error()->constraint, "users_email_key");
    EXPECT_EQ(e.db_error()->detail, "Key (email)=(a@b.c) already exists.");

    auto syntax = run(query_typed(p, "SELEC 1", {}));
    ASSERT_FALSE(syntax);
    // 42601 is syntax_error. It concerns no table, so violated_table() is empty here.
    EXPECT_EQ(syntax.error().sqlstate(), "42601");
    EXPECT_FALSE(syntax.error().violated_table());

    // A failed statement leaves the connection usable.
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT count(*) FROM app.users", {})))), "[I64(1)]");
}

TEST_F(StatementsServer, NoticesDoNotReachStandardError) {
    auto p = pool(1);
    ::testing::internal::CaptureStderr();
    // By default libpq prints notices and warnings to standard error, so the empty capture shows
    // that this default is not in force. DROP TABLE IF EXISTS on a missing table raises a notice
    // as well.
    ok(run(batch_execute(p,
        "DO $$ BEGIN RAISE NOTICE 'a notice'; RAISE WARNING 'a warning'; END $$;"
        "DROP TABLE IF EXISTS surely_not_here")));
    // The subselect keeps the void result of pg_notify out of the output, so column 0 is the
    // integer 1.
    ok(run(query_typed(p, "SELECT 1 FROM (SELECT pg_notify('nobody_listens', 'x')) s", {})));
    const auto err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
}

TEST_F(StatementsServer, CopyIsRefusedAndTheConnectionRecovers) {
    auto p = pool(1);
    ok(run(batch_execute(p, "CREATE TABLE t (n int); INSERT INTO t VALUES (1), (2)")));
    // COPY switches the connection into a copy mode that has to be ended before it takes another
    // statement. The count after both attempts runs on the same pool of one and would fail if that
    // had not happened.
    auto out = run(batch_execute(p, "COPY t TO STDOUT"));
    ASSERT_FALSE(out);
    EXPECT_NE(out.error().display().find("COPY TO STDOUT is not supported"), std::string::npos);
    auto in = run(batch_execute(p, "COPY t FROM STDIN"));
    ASSERT_FALSE(in);
    EXPECT_NE(in.error().display().find("COPY FROM STDIN is not supported"), std::string::npos) << in.error().display();
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT count(*) FROM t", {})))), "[I64(2)]");
    EXPECT_EQ(p.open_connections(), 1u);
}

TEST_F(StatementsServer, GlobalsLastForTheSessionOrTheTransaction) {
    auto p = pool(1);
    // The second argument, true, makes current_setting return NULL for a setting that was never
    // made, where it would otherwise raise an error.
    const std::string read = "SELECT current_setting('zorva.globals', true)";
    // The setting lives in one session, so everything below goes through this client and not
    // through the pool.
    auto client = ok(run(p.checkout()));
    ok(run(set_globals_on(*client, "{\"a\":1}", false)));
    EXPECT_EQ(debug_rows(ok(run(query_typed_on(*client, *p.types(), read, {})))), "[Str(\"{\\\"a\\\":1}\")]");

    ok(run(client->simple_query("BEGIN")));
    // The last argument limits the value to the current transaction, so it hides the session's
    // {"a":1} until the COMMIT.
    ok(run(set_globals_on(*client, "{\"b\":2}", true)));
    EXPECT_EQ(debug_rows(ok(run(query_typed_on(*client, *p.types(), read, {})))), "[Str(\"{\\\"b\\\":2}\")]");
    ok(run(client->simple_query("COMMIT")));
    // The transaction's value is gone; the session's is back.
    EXPECT_EQ(debug_rows(ok(run(query_typed_on(*client, *p.types(), read, {})))), "[Str(\"{\\\"a\\\":1}\")]");
}

TEST_F(StatementsServer, ExplainRunsTheStatement) {
    auto p = pool(1);
    ok(run(batch_execute(p, "CREATE TABLE t (n int)")));
    // "Actual Rows" appears in a plan when the statement was really executed. The value 4, read
    // back over another connection, shows that the insert was also committed.
    const auto plan = ok(run(query_explain(p, "INSERT INTO t VALUES ($1)", params({I64{4}}))));
    EXPECT_NE(plan.find("\"Plan\""), std::string::npos) << plan;
    EXPECT_NE(plan.find("\"Actual Rows\""), std::string::npos) << plan;
    EXPECT_EQ(zorva::testing::query_scalar(dsn(), "SELECT n FROM t"), "4");
}

}  // namespace
