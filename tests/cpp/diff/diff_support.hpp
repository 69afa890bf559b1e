#pragma once
// Helpers for the schema diff's tests: running a diff and finding its steps and statements.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/diff/db_state.hpp"
#include "core/diff/diff_engine.hpp"
#include "core/diff/implied_state.hpp"
#include "core/diff/migration_step.hpp"
#include "export/builders.hpp"
#include "export/canned_compiler.hpp"
#include "support/pg.hpp"

namespace zorva::diff {

inline void PrintTo(const DiffOp& op, std::ostream* os) {
    *os << (op.non_transactional ? "[outside a transaction] " : "") << op.sql;
}

}  // namespace zorva::diff

namespace zorva::testing {

// The steps of a diff that must succeed.
inline std::vector<diff::MigrationStep> steps_of(const schema::SchemaDescriptor& schema, const diff::DbState& current,
                                                 bool migration = true, const diff::FillsMap& fills = {},
                                                 const export_::SchemaCompiler& compiler = export_::query_compiler()) {
    auto steps = diff::diff_inner(schema, current, migration, fills, compiler);
    EXPECT_TRUE(steps.has_value()) << (steps ? "" : steps.error());
    return steps.value_or(std::vector<diff::MigrationStep>{});
}

// The one step under `key`, or nullptr.
inline const diff::MigrationStep* find_step(const std::vector<diff::MigrationStep>& steps, const diff::OpKey& key) {
    for (const auto& s : steps) {
        if (s.key == key) return &s;
    }
    return nullptr;
}

inline std::vector<std::string> sqls(const diff::MigrationStep& step) {
    std::vector<std::string> out;
    for (const auto& op : step.ops) out.push_back(op.sql);
    return out;
}

// Every statement of every step, in order.
inline std::vector<std::string> all_sqls(const std::vector<diff::MigrationStep>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) {
        for (const auto& op : s.ops) out.push_back(op.sql);
    }
    return out;
}

// "kind module name verb" of each step, for order checks.
inline std::vector<std::string> outline(const std::vector<diff::MigrationStep>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) out.push_back(std::string(diff::verb_text(s.verb)) + " " + s.object_desc);
    return out;
}

// Runs of transactional operations in one transaction each, every other
// operation alone, as a migration applies them.
inline void run_ops(PgSession& s, const std::vector<diff::DiffOp>& ops) {
    std::string batch;
    const auto flush = [&] {
        if (!batch.empty()) s.exec("BEGIN;\n" + batch + "COMMIT;");
        batch.clear();
    };
    for (const auto& op : ops) {
        if (op.non_transactional) {
            flush();
            s.exec(op.sql);
        } else {
            batch += op.sql + "\n";
        }
    }
    flush();
}

// Each step's operations with their default inputs, step by step; stops at the
// first step that fails.
inline void run_steps(PgSession& s, const std::vector<diff::MigrationStep>& steps) {
    for (const auto& step : steps) {
        SCOPED_TRACE(step.prompt);
        run_ops(s, step.resolved_ddl({}));
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace zorva::testing
