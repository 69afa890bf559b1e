#pragma once
// Whether a schema changed at all since the one last migrated, down to fields that leave no trace
// in the catalogue (descriptions, read-only flags, rewrites, channels, the order of a list).
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// Compares the JSON values of both schemas; without a previous schema, against the empty one.
bool schema_content_changed(const schema::SchemaDescriptor& target, const schema::SchemaDescriptor* previous);

}  // namespace zorva::diff
