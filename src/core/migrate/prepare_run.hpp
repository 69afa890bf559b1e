#pragma once
// What applying a migration file needs before it touches a database: the check that the
// file still matches its ID, and its steps cut into statements.
#include <expected>

#include "common/migration_run.hpp"
#include "core/migration/migration_error.hpp"
#include "core/migration/migration_file.hpp"

namespace zorva::migrate {

// Fails with the IdMismatch error of verify_integrity when the file was edited after its
// ID was computed. Otherwise every step of parse_steps, in order: its text trimmed of
// white space, its statements as split_statements gives them (and, where they differ, as
// it gives them for a session with standard_conforming_strings off), and for each
// statement the concurrently built index it names.
std::expected<MigrationRun, migration::MigrationError> prepare_run(const migration::MigrationFile& file);

}  // namespace zorva::migrate
