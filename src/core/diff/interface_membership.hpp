#pragma once
// Whether something of a type comes from one of its interfaces: such pointers and junction
// tables belong to the interface and are handled there, not repeated per implementor.
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// Whether an interface named in `interfaces` (module::Name, tried in order; unknown names
// skipped) declares a property, link or multi-link called `pointer`.
bool inherited_from_an_interface(const std::vector<schema::TypeDescriptor>& types,
                                 const std::vector<std::string>& interfaces, std::string_view pointer);

// Whether `type` is the junction table of a multi-link declared on an interface: its table,
// up to the last dot, is the table of an abstract type of the same module.
bool junction_table_belongs_to_an_interface(const schema::SchemaDescriptor& schema, const schema::TypeDescriptor& type);

}  // namespace zorva::diff
