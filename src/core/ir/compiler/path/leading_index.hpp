#pragma once
// Which columns of a type's table lead an index of it, as the DDL export writes
// them: a column an index leads is found, and read in its order, by that index.
#include <string_view>

#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

// The pointer is the first of a declared index over all the rows of its owner's
// table (no expression, no `unless`).
bool leads_declared_index(const schema::TypeDescriptor& owner, std::string_view pointer);

// The property's column leads an index of its owner's table: a declared one, the
// unique one of an exclusive property or of an exclusive constraint over all the
// rows, or the key.
bool property_leads_index(const schema::TypeDescriptor& owner, const schema::PropertyDescriptor& property);

}  // namespace zorva::compiler
