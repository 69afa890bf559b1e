#pragma once
// The pg_partman registration of a partitioned type's table: the export writes it after the
// table, and a migration that creates the table writes the same text.
#include <string>

#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// The DO block that makes the table a pg_partman parent unless it is one, and the statement
// that sets its retention, separated by a line feed, with no line feed after. `type` has a
// partition.
std::string partman_block(const schema::TypeDescriptor& type);

}  // namespace zorva::export_
