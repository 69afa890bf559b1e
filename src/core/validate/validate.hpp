#pragma once
// Checks, before a schema is used or migrated, that the query-language texts it
// holds compile and produce what their declarations say, and that its partitions
// can be built. Best-effort: a declaration whose type cannot be told is passed
// over. Every problem is collected, so that one run reports all of them.
#include <optional>
#include <vector>

#include "core/error/vexl_error.hpp"

namespace zorva::schema {
struct SchemaDescriptor;
}

namespace zorva::validate {

// The partition problems of every object type, in schema order (possibly none).
std::vector<error::VexlError> validate_partitions(const schema::SchemaDescriptor& schema);

// The partitions, then the schema functions, then per object type the pointers
// of its interfaces it leaves out, its computed pointers, defaults, rewrites and
// trigger handlers, then the aliases and the computed globals; none when nothing
// was found.
std::optional<std::vector<error::VexlError>> validate_schema_types(const schema::SchemaDescriptor& schema);

}  // namespace zorva::validate
