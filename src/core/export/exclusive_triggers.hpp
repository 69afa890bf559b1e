#pragma once
// Uniqueness across the tables of a polymorphic type: for every exclusive pointer and exclusive
// constraint, a check function and, on each implementor's table, deferred constraint triggers
// after inserts and after updates of the constrained columns.
#include <string>
#include <string_view>
#include <vector>

#include "core/export/trigger_info.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

std::vector<ExclTriggerInfo> interface_exclusive_trigger_infos(const schema::SchemaDescriptor& schema);

// For pointers held in columns of the implementor's table.
ExclTriggerInfo make_excl_info(const schema::TypeDescriptor& type, const std::vector<std::string>& pointers,
                               const std::vector<std::string>& columns, const schema::TypeDescriptor& implementor,
                               const std::vector<const schema::TypeDescriptor*>& implementors);

// For a link held in the implementor's junction table.
ExclTriggerInfo make_excl_junction_info(const schema::TypeDescriptor& type, std::string_view link,
                                        const schema::TypeDescriptor& implementor,
                                        const std::vector<const schema::TypeDescriptor*>& implementors);

}  // namespace zorva::export_
