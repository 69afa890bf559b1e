#pragma once
// The triggers a schema implies on each table, by name: what the diff compares with the triggers a
// database holds, and what the implied state lists per table.
#include <map>
#include <set>
#include <string>

#include "core/diff/name_key.hpp"
#include "core/export/link_targets.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// (module, table) to the trigger names on that table, both in ascending byte order.
using TriggerMap = std::map<NameKey, std::set<std::string>>;

// Exclusive-constraint, deletion-policy, signal, user and rewrite triggers, as the export names
// them, and the cache-invalidation trigger of every table and junction table of a type that is
// neither abstract nor a junction type. Never fails: a handler that does not compile is named
// from its text.
TriggerMap expected_triggers(const schema::SchemaDescriptor& schema, const export_::TableMap& tables,
                             const export_::SchemaCompiler& compiler = export_::query_compiler());

// (module, table) of every table that carries the cache-invalidation trigger, in ascending order.
std::set<NameKey> cache_trigger_tables(const schema::SchemaDescriptor& schema);

}  // namespace zorva::diff
