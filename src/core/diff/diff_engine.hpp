#pragma once
// The schema diff: the migration steps whose DDL brings a database in the state `current` to the
// target schema. A pure function of its inputs, run in 34 sections of a fixed order that record
// into one step collector, so that the DDL of one object gathers in one reviewable step.
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "core/diff/column_diff.hpp"
#include "core/diff/db_state.hpp"
#include "core/diff/migration_step.hpp"
#include "core/diff/name_key.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// (module, table) to the columns the caller fills before making them NOT NULL.
using FillsMap = std::map<NameKey, FillSet>;

// With `migration` set (diffs that become migration files) views and functions whose body hash is
// unchanged are left alone, indexes on tables that exist already are built CONCURRENTLY outside a
// transaction, and required columns follow the fill rules; with it clear every view and function
// is written again. Fails with the message of the first generator that fails (a function body, an
// expression constraint, a trigger handler or a rewrite that does not compile); no steps then.
std::expected<std::vector<MigrationStep>, std::string> diff_inner(
    const schema::SchemaDescriptor& schema, const DbState& current, bool migration, const FillsMap& fills,
    const export_::SchemaCompiler& compiler = export_::query_compiler());

// The plain synchronisation: the statements of diff_inner without the migration flag, with every
// input at its default, in step order.
std::expected<std::vector<std::string>, std::string> diff_schema(
    const schema::SchemaDescriptor& schema, const DbState& current,
    const export_::SchemaCompiler& compiler = export_::query_compiler());

}  // namespace zorva::diff
