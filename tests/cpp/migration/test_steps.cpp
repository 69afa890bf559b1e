#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/migration/steps.hpp"

namespace {

using zorva::migration::parse_steps;
using zorva::migration::split_statements;
using zorva::migration::Step;
using Strings = std::vector<std::string>;

TEST(MigrationSteps, ParseSteps) {
    struct Case {
        std::string body;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"", {{true, ""}}},
        {"A;\nB;\n", {{true, "A;\nB;\n"}}},
        {"A;\n-- zorva:step\nB;\n-- zorva:step non-transactional\nC;",
         {{true, "A;\n"}, {true, "B;\n"}, {false, "C;"}}},
        {"A;\n-- zorva:step non-transactional\nB;\n-- zorva:step\nC;\n",
         {{true, "A;\n"}, {false, "B;\n"}, {true, "C;\n"}}},
        {"A;\n-- zorva:step\n", {{true, "A;\n"}, {true, ""}}},
        {"A;\n-- zorva:step", {{true, "A;\n"}, {true, ""}}},
        {"-- zorva:step non-transactional\nA;\n", {{true, ""}, {false, "A;\n"}}},
        {"  -- zorva:step non-transactional \r\nA\r\n", {{true, ""}, {false, "A\r\n"}}},
        // Look-alikes are ordinary lines of the step.
        {"-- zorva:step  non-transactional\n-- ZORVA:STEP\n--zorva:step\n",
         {{true, "-- zorva:step  non-transactional\n-- ZORVA:STEP\n--zorva:step\n"}}},
        // A marker line inside a body, a literal, a quoted name or a block comment is a line of
        // it, as the server reads it; between statements it divides, also after those closed.
        {"AS $$\n-- zorva:step\n$$;\n", {{true, "AS $$\n-- zorva:step\n$$;\n"}}},
        {"DO $fn$\nBEGIN\n  -- zorva:step non-transactional\nEND $fn$;\n-- zorva:step\nB;\n",
         {{true, "DO $fn$\nBEGIN\n  -- zorva:step non-transactional\nEND $fn$;\n"}, {true, "B;\n"}}},
        {"SELECT 'a\n-- zorva:step\nb';\n", {{true, "SELECT 'a\n-- zorva:step\nb';\n"}}},
        {"SELECT E'it\\'s\n-- zorva:step\n';\n", {{true, "SELECT E'it\\'s\n-- zorva:step\n';\n"}}},
        {"SELECT 1 AS \"a\n-- zorva:step\n\";\n", {{true, "SELECT 1 AS \"a\n-- zorva:step\n\";\n"}}},
        {"/* a /* nested */\n-- zorva:step\n*/\nA;\n", {{true, "/* a /* nested */\n-- zorva:step\n*/\nA;\n"}}},
        {"/* closed */ A; -- note\n-- zorva:step\nB;\n", {{true, "/* closed */ A; -- note\n"}, {true, "B;\n"}}},
        {"SELECT $$x$$;\n-- zorva:step\nB;\n", {{true, "SELECT $$x$$;\n"}, {true, "B;\n"}}},
        // A plain literal is read with standard strings: the backslash closes nothing.
        {"SELECT 'a\\';\n-- zorva:step\nSELECT 'b';\n", {{true, "SELECT 'a\\';\n"}, {true, "SELECT 'b';\n"}}},
        // Between two tokens of one statement it divides: no half holds anything unclosed.
        {"SELECT 1\n-- zorva:step\n;\n", {{true, "SELECT 1\n"}, {true, ";\n"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_steps(c.body), c.steps) << c.body;
}

TEST(MigrationSteps, SplitStatements) {
    struct Case {
        std::string sql;
        Strings statements;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {" ; \n ;;\t", {}},
        {"SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"SELECT 1;", {"SELECT 1"}},
        {"SELECT 1;;  ; \n;SELECT 2;;", {"SELECT 1", "SELECT 2"}},
        {"\u3000SELECT 1\u00a0;\n", {"SELECT 1"}},
        // Quoted sections.
        {"SELECT 'a;b'; SELECT 2", {"SELECT 'a;b'", "SELECT 2"}},
        {"SELECT \"x;y\" FROM t; X", {"SELECT \"x;y\" FROM t", "X"}},
        {"SELECT 'it''s; ok'; X", {"SELECT 'it''s; ok'", "X"}},
        {"SELECT 'a''';X", {"SELECT 'a'''", "X"}},
        {"SELECT 'open; rest", {"SELECT 'open; rest"}},
        // A backslash escapes the quote of an E'…' literal, as the server reads it.
        {"SELECT E'it\\'s; x'; Y", {"SELECT E'it\\'s; x'", "Y"}},
        {"SELECT e'a\\\\'; Y", {"SELECT e'a\\\\'", "Y"}},
        // Comments.
        {"SELECT 1 -- a; b\n; SELECT 2", {"SELECT 1 -- a; b", "SELECT 2"}},
        {"SELECT /* a /* b; */ c; */ 1; X", {"SELECT /* a /* b; */ c; */ 1", "X"}},
        {"/*/ ; */ X; Y", {"/*/ ; */ X", "Y"}},
        {"SELECT 1 /* ; unclosed", {"SELECT 1 /* ; unclosed"}},
        {"SELECT 1; -- done", {"SELECT 1", "-- done"}},
        {"SELECT 1; -- done\n", {"SELECT 1", "-- done"}},
        {"SELECT 1; /* tail */", {"SELECT 1", "/* tail */"}},
        // A -- comment ends at a carriage return too.
        {"SELECT 1 -- a\r; SELECT 2", {"SELECT 1 -- a", "SELECT 2"}},
        {"SELECT 1 - -1; X", {"SELECT 1 - -1", "X"}},
        // Dollar quoting.
        {"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; SELECT 2",
         {"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql", "SELECT 2"}},
        {"DO $fn$ BEGIN PERFORM $$;$$; END $fn$; X", {"DO $fn$ BEGIN PERFORM $$;$$; END $fn$", "X"}},
        {"DO $_f1$ ; $_f1$; X", {"DO $_f1$ ; $_f1$", "X"}},
        {"DO $A$ ; $a$ ; $A$; X", {"DO $A$ ; $a$ ; $A$", "X"}},
        {"SELECT $1, $2; SELECT 3", {"SELECT $1, $2", "SELECT 3"}},
        {"SELECT $a b$; X", {"SELECT $a b$", "X"}},
        {"SELECT $1a$; X", {"SELECT $1a$", "X"}},
        {"SELECT $", {"SELECT $"}},
        // A tag may hold bytes past ASCII.
        {"DO $\u00e9$ ; $\u00e9$; X", {"DO $\u00e9$ ; $\u00e9$", "X"}},
        {"SELECT 1; CREATE FUNCTION f() AS $body$ SELECT 1; SELECT 2; ",
         {"SELECT 1", "CREATE FUNCTION f() AS $body$ SELECT 1; SELECT 2;"}},
        // Multi-byte text passes through untouched.
        {"SELECT '\u65e5;\u672c'; SELECT \"\u00e9\"", {"SELECT '\u65e5;\u672c'", "SELECT \"\u00e9\""}},
        // A routine's BEGIN ATOMIC body and a rule's parenthesised actions hold semicolons of their
        // own, as psql reads them.
        {"CREATE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; END; SELECT 2",
         {"CREATE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; END", "SELECT 2"}},
        {"create or replace procedure p() language sql begin atomic insert into t values (1); "
         "insert into t values (2); end;\ncall p()",
         {"create or replace procedure p() language sql begin atomic insert into t values (1); "
          "insert into t values (2); end",
          "call p()"}},
        {"CREATE /* a */ OR -- b\n REPLACE FUNCTION f(x int) RETURNS int LANGUAGE sql BEGIN ATOMIC "
         "SELECT CASE WHEN x > 0 THEN 1 ELSE 0 END; SELECT (CASE x WHEN 1 THEN 2 END); END; X",
         {"CREATE /* a */ OR -- b\n REPLACE FUNCTION f(x int) RETURNS int LANGUAGE sql BEGIN ATOMIC "
          "SELECT CASE WHEN x > 0 THEN 1 ELSE 0 END; SELECT (CASE x WHEN 1 THEN 2 END); END",
          "X"}},
        {"CREATE RULE r AS ON INSERT TO t DO ALSO (INSERT INTO a VALUES (1); INSERT INTO b VALUES (2)); X",
         {"CREATE RULE r AS ON INSERT TO t DO ALSO (INSERT INTO a VALUES (1); INSERT INTO b VALUES (2))", "X"}},
        {"CREATE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 2",
         {"CREATE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 2"}},
        // BEGIN, CASE and END elsewhere end nothing and open nothing; nor does a stray parenthesis.
        {"BEGIN; SELECT CASE WHEN true THEN 1 END; END; X", {"BEGIN", "SELECT CASE WHEN true THEN 1 END", "END", "X"}},
        {"CREATE TABLE t (c int); BEGIN; X", {"CREATE TABLE t (c int)", "BEGIN", "X"}},
        {"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql; X",
         {"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql", "X"}},
        {"CREATE FUNCTION f(begin int DEFAULT (SELECT 1)) RETURNS int LANGUAGE sql RETURN 1; X",
         {"CREATE FUNCTION f(begin int DEFAULT (SELECT 1)) RETURNS int LANGUAGE sql RETURN 1", "X"}},
        {"\"create\" function begin; X", {"\"create\" function begin", "X"}},
        {"SELECT 1); SELECT (2); X", {"SELECT 1)", "SELECT (2)", "X"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_statements(c.sql), c.statements) << c.sql;
}

TEST(MigrationSteps, SplitStatementsAsTheApplyingSessionReadsLiterals) {
    // With standard_conforming_strings off a plain literal reads backslash escapes too.
    const std::string sql = "INSERT INTO t VALUES ('it\\'s; fine'); SELECT 2";
    EXPECT_EQ(split_statements(sql, {.standard_conforming_strings = false}),
              (Strings{"INSERT INTO t VALUES ('it\\'s; fine')", "SELECT 2"}));
    // With them on the literal ends at the backslash, the semicolon after it stands inside the
    // parentheses, and the quote after "fine" opens a literal that never closes.
    EXPECT_EQ(split_statements(sql), (Strings{sql}));
    EXPECT_EQ(split_statements("SELECT 'it\\'s; fine'; SELECT 2"), (Strings{"SELECT 'it\\'s", "fine'; SELECT 2"}));
}

}  // namespace
