/*
 * Turns a migration file into the steps and statements a runner executes, after checking that its
 * ID still fits; a file that fails the check yields the error and no steps.
 */
#include "core/migrate/prepare_run.hpp"

#include <utility>

#include "common/text/white_space.hpp"
#include "core/migrate/concurrent_index.hpp"
#include "core/migration/steps.hpp"

namespace zorva::migrate {
namespace {

std::vector<RunStatement> statements_of(std::string_view sql, sql::LexOptions options) {
    std::vector<RunStatement> out;
    for (std::string& statement : migration::split_statements(sql, options)) {
        // Read before the statement is moved into the result below, which would leave nothing
        // certain to read.
        auto index = concurrent_index(statement);
        out.push_back(RunStatement{std::move(statement), std::move(index)});
    }
    return out;
}

}  // namespace

std::expected<MigrationRun, migration::MigrationError> prepare_run(const migration::MigrationFile& file) {
    if (auto verified = migration::verify_integrity(file); !verified) return std::unexpected(verified.error());
    MigrationRun run{.id = file.id, .onto = file.onto, .filename = file.filename};
    for (const migration::Step& step : migration::parse_steps(file.body)) {
        RunStep& out = run.steps.emplace_back();
        out.transactional = step.transactional;
        out.sql = std::string(text::trim_white_space(step.sql));
        out.statements = statements_of(out.sql, {});
        // A session that reads a plain literal's backslash as an escape may end a statement
        // elsewhere; the runner takes the cut its connection reads.
        auto other = statements_of(out.sql, {.standard_conforming_strings = false});
        // For `SELECT '\', ';'` the first cut gives one statement, while with backslash escapes
        // the literal runs on to the third quote and the semicolon splits the text.
        if (other != out.statements) out.statements_without_standard_strings = std::move(other);
    }
    return run;
}

}  // namespace zorva::migrate
