#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/migrate/concurrent_index.hpp"

namespace {

using zorva::migrate::concurrent_index;
using zorva::migrate::ConcurrentIndex;

TEST(ConcurrentIndex, ReadsTheIndexAndItsTableAsTheRunnerNeedsThem) {
    struct Case {
        std::string statement;
        std::optional<ConcurrentIndex> index;
    };
    const std::vector<Case> cases = {
        {"CREATE INDEX CONCURRENTLY users_email_idx ON users (email)", {{"users_email_idx", "\"users\""}}},
        {"CREATE INDEX CONCURRENTLY IF NOT EXISTS users_email_idx ON users (email)", {{"users_email_idx", "\"users\""}}},
        // Plain names are folded to lower case, as PostgreSQL stores them; quoted ones are kept.
        {"create index concurrently if not exists Users_Email_2 on Users (email)", {{"users_email_2", "\"users\""}}},
        {"CREATE INDEX CONCURRENTLY \"Odd \"\"Name\" ON \"My\".\"T\" (c)", {{"Odd \"Name", "\"My\".\"T\""}}},
        // As the diff writes them: the table in its module's schema, unique ones too.
        {"CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Book__year_idx\" ON \"library\".\"Book\" (\"year\");",
         {{"Book__year_idx", "\"library\".\"Book\""}}},
        {"CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS u1 ON s.t (c)", {{"u1", "\"s\".\"t\""}}},
        {"CREATE INDEX CONCURRENTLY i1 ON ONLY t USING hnsw (v vector_l2_ops)", {{"i1", "\"t\""}}},
        {"CREATE INDEX CONCURRENTLY i1 ON t(c)", {{"i1", "\"t\""}}},
        // White space of every kind the server knows, and comments before and between the words.
        {"CREATE\fINDEX\v CONCURRENTLY\ti1\r\nON t (c)", {{"i1", "\"t\""}}},
        {"-- build it\nCREATE INDEX CONCURRENTLY i1 ON t (c)", {{"i1", "\"t\""}}},
        {"/* a /* nested */ one */ CREATE /* x */ INDEX CONCURRENTLY i1 ON s . t (c)", {{"i1", "\"s\".\"t\""}}},
        // No name of its own: the server chooses one, by the table and the columns.
        {"CREATE INDEX CONCURRENTLY ON t ((c + 1))", {{"", "\"t\""}}},
        {"create unique index concurrently on only S.\"T\" (c)", {{"", "\"s\".\"T\""}}},
        // Statements that are not read: not the statement at all, or one the server refuses.
        {"CREATE INDEX CONCURRENTLY IF NOT EXISTS ON t (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY ON (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY \"\" ON t (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY i1(c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY s.i1 ON s.t (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY i1 ON d.s.t (c)", std::nullopt},
        {"CREATE INDEX i1 ON t (c)", std::nullopt},
        {"CREATE UNIQUE UNIQUE INDEX CONCURRENTLY i1 ON t (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLYX i1 ON t (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY IF NOT i1 ON t (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY \"i1 ON t (c)", std::nullopt},
        {"/* never closed CREATE INDEX CONCURRENTLY i1 ON t (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY 1i ON t (c)", std::nullopt},
        {"\"CREATE\" INDEX CONCURRENTLY i1 ON t (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY", std::nullopt},
        // The server reads a space past ASCII as part of a name: the statement is no CREATE INDEX.
        {"CREATE\u00a0INDEX\u3000\u2003CONCURRENTLY\ti1\nON t (c)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(concurrent_index(c.statement), c.index) << c.statement;
}

}  // namespace
