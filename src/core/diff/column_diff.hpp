#pragma once
// The statements that bring an existing table's columns in line with its object type: new
// columns, type changes (each with a conversion the user may override), nullability, defaults
// and dropped columns; and the rules that say whether a column's type changed.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/db_state.hpp"
#include "core/diff/diff_op.hpp"
#include "core/diff/migration_step.hpp"
#include "core/diff/target_views.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/pg_type_spelling.hpp"

namespace zorva::diff {

// Column names of one table for which the caller supplies fill values.
using FillSet = std::set<std::string, std::less<>>;

// Appends to `ops` and `inputs`; never fails. In a migration (`migration` set) a required column
// is added NOT NULL only when it has a default or is not to be filled, and an existing nullable
// column is not made NOT NULL here (the fill does that after filling it). A type change drops the
// views reading the table first and puts back those `views` does not rewrite later; a changed
// column's default is set again after its type changed; any other default only when its text
// gives another value than the current one (same_default). Generated columns are left alone,
// and current columns named "__...__" (search and vector columns) are never dropped.
void emit_column_diff(const schema::TypeDescriptor& type, const std::vector<DbColumn>& current,
                      std::vector<DiffOp>& ops, bool migration, const FillSet& fills,
                      const schema::SchemaDescriptor& schema, std::vector<RequiredInput>& inputs,
                      const TargetViews& views, const export_::SchemaCompiler& compiler = export_::query_compiler());

// Whether a column declared `target` differs from one the catalogue spells `current`. A quoted
// target (a composite or an enum) is compared on its last name only, quotes stripped; any other
// on canonical forms.
bool pg_type_changed(std::string_view target, std::string_view current);

// A type text reduced to what two snapshots can agree on: its canonical form, and for a type
// named with quotes or a schema, its bare name (with "[]" for an array of it), after its schema
// and a dot where that schema is not public.
std::string pg_type_identity(std::string_view type);

// The catalogue's spelling of a type name, shared with whoever else compares type names.
using schema::canonical_pg_type;

// Converts the column `column` to the composite `target` (or an array of it, "[]") through JSON.
std::string tuple_conversion_expr(std::string_view column, std::string_view target);

}  // namespace zorva::diff
