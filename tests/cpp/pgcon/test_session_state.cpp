// Which statements may leave state in their session for the next user of a
// pooled connection, read from their text.
#include <gtest/gtest.h>

#include "pgcon/session_state.hpp"
#include "support/allocations.hpp"

namespace {

using zorva::pgcon::kNamedStatements;
using zorva::pgcon::kSessionSettings;
using zorva::pgcon::kTemporaryObjects;
using zorva::pgcon::session_changes;
constexpr zorva::pgcon::SessionChanges kEverything = kSessionSettings | kTemporaryObjects | kNamedStatements;

bool may_change_session(const char* sql) { return session_changes(sql) != 0; }

TEST(SessionState, StatementsThatMayChangeTheSession) {
    for (const char* sql : {
             "SET statement_timeout = '1234ms'",
             "select 1; set search_path = pg_catalog",
             "SET SESSION AUTHORIZATION DEFAULT",
             "SET ROLE other",
             "LISTEN ch",
             "SELECT pg_advisory_lock(42)::text",
             "SELECT PG_TRY_ADVISORY_LOCK(1)",
             "SELECT pg_advisory_lock_shared(1)",
             "SELECT set_config('search_path', 'x', false)",
             "DO $$ BEGIN SET search_path = x; END $$",
             "DO $$ BEGIN EXECUTE 'SET work_mem = ''1MB'''; END $$",
             "DO $$ BEGIN IF true THEN SET work_mem = '1MB'; END IF; END $$",
             "SET",
             "-- a short timeout\nSET statement_timeout = 1234",
             "/* a short timeout */ SET statement_timeout = 1234",
             "/* outer /* inner */ still a comment */SET statement_timeout = 1234",
             "DO $$ BEGIN -- a comment\n SET work_mem = '1MB'; END $$",
             "DO $$ BEGIN /* a comment */ SET work_mem = '1MB'; END $$",
             "SET /* a comment */ statement_timeout = 1234",
             "SELECT '--'; SET work_mem = '1MB'",
             "SELECT '/*'; SET work_mem = '1MB'",
             "DECLARE c CURSOR WITH HOLD FOR SELECT 1",
             "DECLARE c NO SCROLL CURSOR /* kept */ WITH HOLD FOR SELECT 1",
             "DO $$ BEGIN EXECUTE 'DECLARE c CURSOR WITH HOLD FOR SELECT 1'; END $$",
             "SET \"search_path\" = x",
             // A quoted name is the function it names, as the server decodes it.
             "SELECT \"pg_advisory_lock\"(46)",
             "SELECT pg_catalog.\"pg_advisory_lock\"(47)",
             "SELECT \"pg_try_advisory_lock\"(48)",
             "SELECT \"pg_advisory_lock_shared\"(49)",
             "SELECT \"pg_try_advisory_lock_shared\"(49)",
             "SELECT U&\"pg_advisory_lock\"(50)",
             "SELECT u&\"pg_advisory_lock\" (51)",
             "SELECT U&\"\\0070g_advisory_lock\"(52)",
             "SELECT U&\"\\+000070g_advisory_lock\"(53)",
             "SELECT U&\"!0070g_advisory_lock\" UESCAPE '!'(54)",
             "SELECT U&\"!0070g_advisory_lock\" /* escape */ uescape\n'!' (55)",
             "SELECT \"set_config\"('work_mem', '7MB', false)",
             "SELECT \"pg_catalog\".\"set_config\"('work_mem', '7MB', false)",
             "SELECT \"pg_catalog\" . \"set_config\" -- a comment\n ('work_mem', '7MB', false)",
             "SELECT \"set_config\" /* a comment */ ('work_mem', '7MB', false)",
             "SELECT pg_catalog.set_config('work_mem', '7MB', false)",
             "SELECT PG_CATALOG.PG_ADVISORY_LOCK(56)",
             // Literals and dollar quotes hold statements of their own.
             "DO $$ BEGIN PERFORM \"pg_advisory_lock\"(57); END $$",
             "DO $body$ BEGIN PERFORM U&\"\\0070g_advisory_lock\"(58); END $body$",
             "DO $$ BEGIN EXECUTE 'SELECT \"set_config\"(''work_mem'', ''7MB'', false)'; END $$",
             "SELECT E'it\\'s'; SELECT \"pg_advisory_lock\"(59)",
             "SELECT $$it's$$, \"pg_advisory_lock\"(60)",
             "SELECT $$say \"hi$$, pg_advisory_lock(61)",
             "SELECT 'say \"hi', pg_advisory_lock(62)",
             // Settings of the session whose names begin with the words of SET LOCAL,
             // SET TRANSACTION and SET CONSTRAINTS.
             "SET local.x = 'a'",
             "SET transaction.x = 'b'",
             "SET CONSTRAINTS.x TO 'c'",
             "SET local /* a comment */ . x = 'd'",
             "SET SESSION local.x = 'e'",
             "DO $$ BEGIN SET local.x = 'f'; END $$",
         }) {
        EXPECT_TRUE(may_change_session(sql)) << sql;
    }
}

TEST(SessionState, StatementsThatLeaveItAlone) {
    for (const char* sql : {
             "SELECT 1",
             "UPDATE t SET a = 1",
             "INSERT INTO t VALUES (1) ON CONFLICT (id) DO UPDATE SET a = 2",
             "ALTER TABLE t ALTER COLUMN a SET DEFAULT 1",
             "ALTER TABLE \"t\" ALTER COLUMN \"a\" SET NOT NULL",
             "SET LOCAL statement_timeout = '1s'",
             "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE",
             "SET CONSTRAINTS ALL DEFERRED",
             "SELECT pg_advisory_xact_lock(1)",
             "SELECT settings, listener FROM t",
             "SELECT set_config_x FROM t",
             "UPDATE t /* a comment */ SET a = 1",
             "UPDATE t -- a comment\nSET a = 1",
             "SET -- a comment\nLOCAL statement_timeout = '1s'",
             // The word alone: in a literal, as a quoted name, in a comment.
             "SELECT count(*) FROM t WHERE status = 'on hold'",
             "UPDATE \"default\".\"Order\" SET \"hold\" = true WHERE \"hold\" IS NULL",
             "SELECT \"with\" FROM t -- cursor with hold",
             "SELECT 1 /* declare c cursor with hold */",
             "SELECT \"listen\", \"set_config\" FROM t",
             "SELECT temp, temporary FROM readings",
             "INSERT INTO temp VALUES (1)",
             "PREPARE TRANSACTION 'x'",
             "SELECT 'it''s' FROM \"it's\"; UPDATE t SET a = 1",
             "",
             // Quoted names are not folded: these name no session function.
             "SELECT \"PG_ADVISORY_LOCK\"(46)",
             "SELECT \"Set_Config\"('work_mem', '7MB', false)",
             "SELECT U&\"\\0050G_ADVISORY_LOCK\"(47)",
             "SELECT \"pg_advisory_xact_lock\"(48)",
             "SELECT \"pg_advisory_lock\", \"set_config\" FROM t",
             "SELECT \"pg_advisory_lock\".x FROM t \"pg_advisory_lock\"",
             // Escapes the server refuses, a name that never closes.
             "SELECT U&\"\\d800g_advisory_lock\"(49)",
             "SELECT U&\"\\0000pg_advisory_lock\"(49)",
             "SELECT U&\"!0070g_advisory_lock\" UESCAPE '+'(50)",
             "SELECT \"pg_advisory_lock(51)",
             // Keywords inside quoted names and literals of other statements.
             "SELECT \"set\" FROM \"temp\"",
             "SELECT 'UPDATE t SET a = 1'",
             "SET LOCAL local.x = 'a'",
             "SET LOCAL transaction.x = 'b'",
             "PREPARE TRANSACTION $$x$$",
             "prepare transaction E'x'",
             "MERGE INTO temp USING t ON true WHEN MATCHED THEN DELETE",
             "DO $$ BEGIN INSERT INTO temp VALUES (1); END $$",
             // EXECUTE whose text is here, or that runs nothing prepared.
             "DO $$ BEGIN EXECUTE 'SELECT 1'; END $$",
             "GRANT EXECUTE ON FUNCTION f() TO someone",
             "CREATE TRIGGER t AFTER INSERT ON x FOR EACH ROW EXECUTE FUNCTION f()",
             "CREATE TRIGGER t AFTER INSERT ON x FOR EACH ROW EXECUTE PROCEDURE f()",
         }) {
        EXPECT_FALSE(may_change_session(sql)) << sql;
    }
}

TEST(SessionState, WhatAResetMustClear) {
    struct Case {
        const char* sql;
        zorva::pgcon::SessionChanges changes;
    };
    for (const auto& [sql, changes] : {
             Case{"CREATE TEMP TABLE accounts (id int)", kTemporaryObjects},
             Case{"create temporary view v as select 1", kTemporaryObjects},
             Case{"CREATE GLOBAL TEMPORARY TABLE t (a int)", kTemporaryObjects},
             Case{"CREATE OR REPLACE TEMP VIEW v AS SELECT 1", kTemporaryObjects},
             Case{"SELECT * INTO TEMP copy FROM t", kTemporaryObjects},
             Case{"CREATE TABLE pg_temp.t (a int)", kTemporaryObjects},
             Case{"CREATE FUNCTION \"pg_temp\".f() RETURNS int LANGUAGE sql AS 'SELECT 1'", kTemporaryObjects},
             Case{"DO $$ BEGIN CREATE TEMP TABLE t (a int); END $$", kTemporaryObjects},
             Case{"PREPARE report (int) AS SELECT $1", kNamedStatements},
             Case{"prepare \"Report\" AS SELECT 1", kNamedStatements},
             Case{"DO $$ BEGIN EXECUTE 'PREPARE p AS SELECT 1'; END $$", kNamedStatements},
             Case{"SET work_mem = '1MB'; CREATE TEMP TABLE t (a int); PREPARE p AS SELECT 1",
                  kSessionSettings | kTemporaryObjects | kNamedStatements},
             Case{"LISTEN ch", kSessionSettings},
             Case{"CREATE TABLE \"pg_temp_3\".t (a int)", kTemporaryObjects},
             Case{"CREATE TABLE U&\"pg\\005Ftemp\".t (a int)", kTemporaryObjects},
             Case{"CREATE TABLE \"PG_TEMP\".t (a int)", 0},
             Case{"SELECT \"pg_advisory_lock\"(1); CREATE TEMP TABLE t (a int)", kSessionSettings | kTemporaryObjects},
             // PREPARE TRANSACTION takes a literal; before anything else "transaction" is a name.
             Case{"PREPARE transaction AS SELECT 1", kNamedStatements},
             Case{"PREPARE transaction (int) AS SELECT $1", kNamedStatements},
             Case{"PREPARE \"transaction\" AS SELECT 1", kNamedStatements},
             // SELECT INTO makes a table whatever its columns are called.
             Case{"SELECT 1 AS insert INTO TEMP tt", kTemporaryObjects},
             Case{"SELECT 1 insert INTO TEMPORARY tt", kTemporaryObjects},
             Case{"SELECT 'x' insert INTO TEMP tt", kTemporaryObjects},
             Case{"SELECT (1) AS merge INTO TEMP tt", kTemporaryObjects},
             Case{"INSERT INTO t VALUES (1); SELECT 1 AS insert INTO TEMP tt", kTemporaryObjects},
             // A statement prepared by name, the pool's own too, may do anything.
             Case{"EXECUTE zorva_s0(1)", kEverything},
             Case{"execute \"report\"", kEverything},
             Case{"EXPLAIN ANALYZE EXECUTE report(1)", kEverything},
             Case{"CREATE TABLE t AS EXECUTE report", kEverything},
             Case{"DO $$ BEGIN EXECUTE format('SELECT %s', 1); END $$", kEverything},
         }) {
        EXPECT_EQ(session_changes(sql), changes) << sql;
    }
}

// A query string is parsed whole under the setting it arrives with; a DO block's body is parsed
// when it runs, under the setting then. Once a text may have changed standard_conforming_strings,
// the texts that run after are read both ways.
TEST(SessionState, LiteralsReadUnderASettingTheTextChanges) {
    // Under standard strings the temporary table is in a comment; without, it is a statement.
    const std::string off_shows_it =
        "DO $$BEGIN PERFORM 'a\\' /*'; CREATE TEMP TABLE t(x int); PERFORM '*/'; END$$";
    // The other way round: without standard strings it is in a literal.
    const std::string on_shows_it = "DO $$BEGIN PERFORM 'a\\',';-- ';CREATE TEMP TABLE t(x int);\nEND$$";
    struct Case {
        std::string sql;
        bool standard_strings;
        zorva::pgcon::SessionChanges changes;
    };
    for (const auto& [sql, standard_strings, changes] : {
             Case{off_shows_it, true, 0},
             Case{on_shows_it, false, 0},
             // A text naming the setting, or setting one named as it runs, resets everything.
             Case{"SET standard_conforming_strings = off; " + off_shows_it, true, kEverything},
             Case{"BEGIN; SET LOCAL standard_conforming_strings = off; " + off_shows_it + "; COMMIT", true,
                  kEverything},
             Case{"BEGIN; SET LOCAL \"standard_conforming_strings\" TO off; " + off_shows_it + "; COMMIT", true,
                  kEverything},
             Case{"SELECT set_config('standard_conforming_strings', 'off', true); " + off_shows_it,
                  true, kEverything},
             Case{"DO $x$BEGIN SET LOCAL standard_conforming_strings = off; EXECUTE $y$" + off_shows_it + "$y$; END$x$",
                  true, kEverything},
             Case{"SELECT set_config('standard_' || 'conforming_strings', 'off', true); " + off_shows_it, true,
                  kEverything},
             Case{"SELECT set_config($1, 'off', true); " + off_shows_it, true, kEverything},
             // A literal name of another setting: read both ways after it.
             Case{"SELECT set_config('work_mem', '1MB', true); " + off_shows_it, true,
                  kSessionSettings | kTemporaryObjects},
             // A setting made locally by an earlier call goes back when its transaction ends.
             Case{"COMMIT; " + on_shows_it, false, kTemporaryObjects},
             Case{"ROLLBACK; " + on_shows_it, false, kTemporaryObjects},
             Case{"RESET ALL; " + on_shows_it, false, kTemporaryObjects},
             Case{"END; " + on_shows_it, false, kTemporaryObjects},
             // END closing a block of a body changes no setting.
             Case{"DO $$BEGIN NULL; END$$; " + on_shows_it, false, 0},
             // Nothing in the text with a backslash: one reading.
             Case{"RESET ALL; DO $$BEGIN PERFORM 'a /*'; END$$", false, 0},
         }) {
        EXPECT_EQ(session_changes(sql, standard_strings), changes) << sql;
    }
}

// The setting's name anywhere in a text resets everything: a body the text holds may run after the
// text changed the setting, though it comes before the change (a loop's next turn, a function's
// SET clause, a function called later), and no reading in order knows the value it runs under.
TEST(SessionState, ATextNamingTheStringsSettingResetsEverything) {
    // Under standard strings the lock is in a comment; without, it is taken.
    const std::string body = "SELECT 'a\\' AS x -- ', pg_advisory_lock(80) AS y";
    const std::string quoted = "SELECT ''a\\'' AS x -- '', pg_advisory_lock(80) AS y";
    for (const std::string& sql : {
             "DO $$BEGIN FOR i IN 1..2 LOOP EXECUTE '" + quoted +
                 "'; SET LOCAL standard_conforming_strings = off; END LOOP; END$$",
             "CREATE FUNCTION f() RETURNS void LANGUAGE sql AS $b$" + body +
                 "$b$ SET standard_conforming_strings = off; SELECT f()",
             "CREATE FUNCTION f() RETURNS void LANGUAGE sql AS $b$" + body +
                 "$b$; BEGIN; SET LOCAL standard_conforming_strings = off; SELECT f(); COMMIT",
             "CREATE FUNCTION f() RETURNS void LANGUAGE sql AS $b$" + body +
                 "$b$; ALTER FUNCTION f() SET standard_conforming_strings = off; SELECT f()",
             std::string("SELECT 1 /* Standard_Conforming_Strings */"),
             std::string("SELECT current_setting(U&'standard\\005fconforming_strings')"),
             std::string("SELECT current_setting(E'standard\\137conforming_strings')"),
             std::string("SHOW U&\"STANDARD\\005FCONFORMING_STRINGS\""),
             std::string("DO $$BEGIN EXECUTE E'SET LOCAL standard\\x5fconforming_strings = off'; END$$"),
         }) {
        EXPECT_EQ(session_changes(sql), kEverything) << sql;
        EXPECT_EQ(session_changes(sql, false), kEverything) << sql;
    }
    // The body alone, read under standard strings as it arrives, takes no lock.
    EXPECT_EQ(session_changes("CREATE FUNCTION f() RETURNS void LANGUAGE sql AS $b$" + body + "$b$"), 0);
}

// PL/pgSQL's EXECUTE of anything but one literal runs a text built as it runs.
TEST(SessionState, AnExecuteOfATextBuiltAsItRunsResetsEverything) {
    struct Case {
        const char* sql;
        zorva::pgcon::SessionChanges changes;
    };
    for (const auto& [sql, changes] : {
             Case{"DO $$BEGIN EXECUTE 'SELECT pg_advisory' || '_lock(1)'; END$$", kEverything},
             Case{"DO $$BEGIN EXECUTE $q$SELECT 1$q$ || ''; END$$", kEverything},
             Case{"DO $$BEGIN EXECUTE ('SELECT pg_advisory' || '_lock(1)'); END$$", kEverything},
             Case{"DO $$BEGIN EXECUTE 'SELECT 1'::text; END$$", kEverything},
             Case{"DO $$DECLARE t text := 'SELECT 1'; BEGIN EXECUTE t; END$$", kEverything},
             Case{"CREATE FUNCTION f(text) RETURNS void LANGUAGE plpgsql AS $b$BEGIN EXECUTE $1; END$b$", kEverything},
             Case{"DO $$BEGIN RETURN QUERY EXECUTE 'SELECT ' || 1; END$$", kEverything},
             // One literal, its results and parameters aside: its text is here, and is read.
             Case{"DO $$BEGIN EXECUTE 'SELECT 1'; END$$", 0},
             Case{"DO $$BEGIN EXECUTE 'SELECT 1' INTO STRICT r; END$$", 0},
             Case{"DO $$BEGIN EXECUTE 'SELECT $1' USING 2; END$$", 0},
             Case{"DO $$BEGIN EXECUTE E'SELECT pg_advisory_lock($1)' USING 2; END$$", kSessionSettings},
             Case{"DO $$BEGIN EXECUTE $q$SELECT 1$q$; END$$", 0},
             Case{"DO $$BEGIN EXECUTE 'SELECT '\n'1'; END$$", 0},  // continued over a line break: one literal
             Case{"GRANT EXECUTE ON FUNCTION f() TO PUBLIC", 0},
             Case{"CREATE TRIGGER t AFTER INSERT ON x EXECUTE FUNCTION f()", 0},
         }) {
        EXPECT_EQ(session_changes(sql), changes) << sql;
    }
}

// The pool reads every statement it runs: one with no literal to decode costs no allocation.
TEST(SessionState, ReadingAStatementWithNothingToDecodeAllocatesNothing) {
    if (!zorva::testing::counts_allocations()) GTEST_SKIP() << "a sanitizer build counts no allocations";
    for (const char* sql : {
             "SELECT 1",
             "SELECT \"id\", \"name\" FROM \"default\".\"User\" AS t0 WHERE t0.\"name\" = $1 ORDER BY 1 LIMIT 10",
             "UPDATE t SET a = 'x' -- note\r WHERE b = $$y$$ /* c */",
             "DO $$ BEGIN PERFORM 'SELECT 1'; END $$",
             "SELECT pg_advisory_lock(1), \"set_config\"('a', 'b', false), U&\"x\"",
         }) {
        const std::size_t before = zorva::testing::allocations();
        const auto changes = session_changes(sql);
        EXPECT_EQ(zorva::testing::allocations(), before) << sql;
        (void)changes;
    }
    // Decoding an escape string that a DO block runs may allocate; it is still read.
    EXPECT_EQ(session_changes("DO $$BEGIN EXECUTE E'SET work_mem = ''1MB'''; END$$"), kSessionSettings);
}

}  // namespace
