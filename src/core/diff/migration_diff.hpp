#pragma once
// The migration tool's final diff: the schema diff run in migration mode against a snapshot with
// the confirmed renames applied, and the user's fill values written into the columns that become
// required before they are made NOT NULL.
#include <compare>
#include <expected>
#include <string>
#include <vector>

#include "core/diff/db_state.hpp"
#include "core/diff/diff_op.hpp"
#include "core/diff/migration_step.hpp"
#include "core/diff/renames.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// A value for the rows whose `column` is NULL: `sql_expr` is a SQL expression written into the
// statement as it is (compile_fill_expr makes one from query-language text).
struct Fill {
    std::string module;
    std::string table;
    std::string column;
    std::string sql_expr;
    friend auto operator<=>(const Fill&, const Fill&) = default;
};

// The rename statements (each table, and its junction tables, moved to its new module and given
// its new name, their keys and indexes renamed after them as rename_table_objects says; then the
// column renames), the diff's operations in step order, then for each fill its UPDATE and SET
// NOT NULL. A type moved into a module the database does not have yet gets that schema created
// first. Fails only with the diff's error.
std::expected<std::vector<DiffOp>, std::string> diff_schema_ops_with_renames_and_fills(
    const schema::SchemaDescriptor& target, const DbState& current, const std::vector<TypeRename>& type_renames,
    const std::vector<ColRename>& col_renames, const std::vector<Fill>& fills,
    const export_::SchemaCompiler& compiler = export_::query_compiler());

// The diff's steps with the renames taken as done: the caller carries out each confirmed rename
// before the steps run. The junction tables "{old table}.{link}" of a renamed type (see
// junction_renames), which the caller need not know of, are moved and renamed, where they are
// still found under their old names, by the statements that open the step of their owner's
// table, before the renames of the renamed table's keys and indexes (rename_table_objects); or
// these open a first step of their own. Each fill's two statements join the step of its table, or a last step of
// their own when the diff leaves that table alone.
std::expected<std::vector<MigrationStep>, std::string> diff_schema_steps_with_renames_and_fills(
    const schema::SchemaDescriptor& target, const DbState& current, const std::vector<TypeRename>& type_renames,
    const std::vector<ColRename>& col_renames, const std::vector<Fill>& fills,
    const export_::SchemaCompiler& compiler = export_::query_compiler());

}  // namespace zorva::diff
