#pragma once
// A type's triggers (a query-language handler run on its rows' writes) and rewrites (assignments
// that recompute pointers of a row as it is inserted or updated), as plpgsql functions with row
// triggers on the type's table.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/export/trigger_info.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// Every rewrite trigger of every type, then every user trigger, in schema order. The first
// rewrite or handler that does not compile fails the whole list ("error in a rewrite of '{}': {}",
// "error in trigger handler for '{}': {}"). A trigger whose mask names no event has none.
std::expected<std::vector<DeletionTriggerInfo>, error::VexlError> user_trigger_infos(
    const schema::SchemaDescriptor& schema, const SchemaCompiler& compiler = query_compiler());

// The rewrite triggers of one type: INSERT before, INSERT after, UPDATE before, UPDATE after.
std::expected<void, error::VexlError> rewrite_trigger_infos(const schema::TypeDescriptor& type,
                                                            const schema::SchemaDescriptor& schema,
                                                            const SchemaCompiler& compiler,
                                                            std::vector<DeletionTriggerInfo>& out);

// The name of a type's rewrite trigger for operation 1 (insert) or any other (update), before or
// after the row is written; nothing when the type has no rewrite for it, when its rewrites do not
// compile, or when no assignment is of that variant.
std::optional<std::string> rewrite_trigger_name(const schema::TypeDescriptor& type, std::uint8_t operation,
                                                const schema::SchemaDescriptor& schema, bool after,
                                                const SchemaCompiler& compiler = query_compiler());

struct TriggerNameRecord {
    std::string module;
    std::string table;
    std::string name;
    friend bool operator==(const TriggerNameRecord&, const TriggerNameRecord&) = default;
};

// The names of user_trigger_infos without their DDL, per type its triggers then its rewrites; a
// handler that does not compile is named from its text. Never fails on the schema's texts.
std::vector<TriggerNameRecord> user_trigger_names(const schema::SchemaDescriptor& schema,
                                                  const SchemaCompiler& compiler = query_compiler());

}  // namespace zorva::export_
