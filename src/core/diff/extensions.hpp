#pragma once
// The PostgreSQL extensions a schema's DDL needs.
#include <string>
#include <vector>

#include "core/diff/db_state.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// "vector" when any type, abstract ones included, has a vector index; then "pg_partman" when any
// type is partitioned.
std::vector<std::string> required_extensions(const schema::SchemaDescriptor& schema);

// One "CREATE EXTENSION IF NOT EXISTS \"{}\";" per required extension that `current` does not
// list (names compared exactly), in the order above. Callers put these in front of a migration or
// a sync without asking: they are not steps.
std::vector<std::string> missing_extension_ddl(const schema::SchemaDescriptor& target, const DbState& current);

}  // namespace zorva::diff
