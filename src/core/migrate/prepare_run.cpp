#include "core/migrate/prepare_run.hpp"

#include <utility>

#include "common/text/white_space.hpp"
#include "core/migrate/concurrent_index.hpp"
#include "core/migration/steps.hpp"

namespace zorva::migrate {

std::expected<MigrationRun, migration::MigrationError> prepare_run(const migration::MigrationFile& file) {
    if (auto verified = migration::verify_integrity(file); !verified) return std::unexpected(verified.error());
    MigrationRun run{.id = file.id, .onto = file.onto, .filename = file.filename};
    for (const migration::Step& step : migration::parse_steps(file.body)) {
        RunStep& out = run.steps.emplace_back();
        out.transactional = step.transactional;
        out.sql = std::string(text::trim_white_space(step.sql));
        for (std::string& statement : migration::split_statements(out.sql)) {
            auto index = concurrent_index(statement);
            out.statements.push_back(RunStatement{std::move(statement), std::move(index)});
        }
    }
    return run;
}

}  // namespace zorva::migrate
