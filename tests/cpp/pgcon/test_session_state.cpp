// Which statements may leave state in their session for the next user of a
// pooled connection, read from their text.
#include <gtest/gtest.h>

#include "pgcon/session_state.hpp"

namespace {

using zorva::pgcon::may_change_session;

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
             "",
         }) {
        EXPECT_FALSE(may_change_session(sql)) << sql;
    }
}

}  // namespace
