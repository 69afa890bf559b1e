#pragma once
// Ordering a project's migration files into their one chain.
#include <expected>
#include <span>
#include <vector>

#include "core/migration/migration_error.hpp"
#include "core/migration/migration_file.hpp"

namespace zorva::migration {

// The files in chain order, oldest first, pointing into `files`. Fails, in
// this order of checks, with Fork when two files share a parent, with
// ChainConflict when no file follows "initial", or when the walk from the
// first file does not reach every file (a cycle, an orphan or an unknown
// parent). Only `id` and `onto` are read.
std::expected<std::vector<const MigrationFile*>, MigrationError> validate_chain(
    std::span<const MigrationFile> files);

}  // namespace zorva::migration
