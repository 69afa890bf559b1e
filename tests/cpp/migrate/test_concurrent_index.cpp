#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/migrate/concurrent_index.hpp"

namespace {

using zorva::migrate::concurrent_index_name;

TEST(ConcurrentIndexName, ReadsTheNameAsTheRunnerNeedsIt) {
    struct Case {
        std::string statement;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {"CREATE INDEX CONCURRENTLY users_email_idx ON users (email)", "users_email_idx"},
        {"create index concurrently Users_Email_2 on users (email)", "Users_Email_2"},
        {"CREATE INDEX CONCURRENTLY IF NOT EXISTS users_email_idx ON users (email)", "users_email_idx"},
        {"CREATE INDEX CONCURRENTLY if not exists i1 ON t (c)", "i1"},
        {"CREATE INDEX CONCURRENTLY \"users_email_idx\" ON users (email)", "users_email_idx"},
        {"CREATE INDEX CONCURRENTLY IF NOT EXISTS \"i1\" ON t (c)", "i1"},
        // The run stops at the first character a plain name cannot hold.
        {"CREATE INDEX CONCURRENTLY \"Odd Name\" ON t (c)", "Odd"},
        {"CREATE INDEX CONCURRENTLY s.idx ON s.t (c)", "s"},
        {"CREATE INDEX CONCURRENTLY i1(c)", "i1"},
        // No name at all: ON is taken for one, and matches no leftover index.
        {"CREATE INDEX CONCURRENTLY ON t (c)", "ON"},
        // Any Unicode white space separates words, runs of it included.
        {"CREATE\u00a0INDEX\u3000\u2003CONCURRENTLY\ti1\nON t (c)", "i1"},
        {"\n  CREATE INDEX CONCURRENTLY i1 ON t (c)", "i1"},
        // Statements that are not read.
        {"CREATE UNIQUE INDEX CONCURRENTLY u1 ON t (c)", std::nullopt},
        {"-- build it\nCREATE INDEX CONCURRENTLY i1 ON t (c)", std::nullopt},
        {"/* x */ CREATE INDEX CONCURRENTLY i1 ON t (c)", std::nullopt},
        {"CREATE INDEX i1 ON t (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLYX i1 ON t (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY", std::nullopt},
        {"CREATE INDEX CONCURRENTLY IF NOT i1 ON t (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY IF NOT EXISTS", std::nullopt},
        {"CREATE INDEX CONCURRENTLY (c)", std::nullopt},
        {"CREATE INDEX CONCURRENTLY \"\" ON t (c)", std::nullopt},
        // A byte that starts no valid UTF-8 sequence is no white space: it stays in its word.
        {"CREATE INDEX\xc2 CONCURRENTLY i1 ON t (c)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(concurrent_index_name(c.statement), c.name) << c.statement;
}

}  // namespace
