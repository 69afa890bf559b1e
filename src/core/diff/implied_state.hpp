#pragma once
// The catalogue a database would hold if exactly this schema had been exported or migrated into
// it: the names, types, keys, indexes, checks, triggers and body hashes the export and the diff
// create. Stored beside each migration, it is the baseline the next diff runs against without a
// database.
#include <optional>
#include <string>
#include <string_view>

#include "core/diff/db_state.hpp"
#include "core/diff/expected_triggers.hpp"
#include "core/export/link_targets.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// Never fails. What does not compile is left out without a word: a default, an exclusive
// constraint's condition (its index has no predicate), a plain index, every check (when one
// expression constraint fails) or every function (when one body fails). Every `schema` field holds
// the module as the schema spells it; column and attribute types are spelled as the catalogue
// spells them, so that a stored snapshot and a database read back say the same.
DbState schema_to_db_state(const schema::SchemaDescriptor& schema,
                           const export_::SchemaCompiler& compiler = export_::query_compiler());

// The junction table "{owner table}.{link}" of a multi-link, or of a single link through a
// junction type (`through`, module::Name), with the triggers `triggers` lists for it. Its "source"
// key is named "{owner table}_{link}_source_fkey"; its "target" key, when `target` is a type of
// the schema, "{owner table}_{link}_target_fkey" (the polymorphic filter of the whole state comes
// later), deleting as `on_delete` says. An exclusive link gets the unique index
// "{junction}_target_key", as PostgreSQL names the export's UNIQUE (target). Then the indexes the
// export writes with the table (`export_::junction_indexes`, those that compile): the one on
// "target" by its column, as a unique key is, and those of the junction type by name, as a
// type's declared indexes are.
DbTable build_junction_db_table(const schema::SchemaDescriptor& schema, const export_::TableMap& tables,
                                const schema::TypeDescriptor& owner, std::string_view link, std::string_view target,
                                const std::optional<std::string>& through, bool is_exclusive,
                                const std::vector<schema::OnDeletePolicy>& on_delete, const TriggerMap& triggers,
                                const export_::SchemaCompiler& compiler = export_::query_compiler());

}  // namespace zorva::diff
