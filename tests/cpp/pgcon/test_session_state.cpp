// Which statements may leave state in their session for the next user of a
// pooled connection, read from their text.
#include <gtest/gtest.h>

#include "pgcon/session_state.hpp"

namespace {

using zorva::pgcon::kNamedStatements;
using zorva::pgcon::kSessionSettings;
using zorva::pgcon::kTemporaryObjects;
using zorva::pgcon::session_changes;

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
         }) {
        EXPECT_EQ(session_changes(sql), changes) << sql;
    }
}

}  // namespace
