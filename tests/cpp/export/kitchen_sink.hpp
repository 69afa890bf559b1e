#pragma once
// A schema holding a bit of everything the export writes (but vector indexes and partitions,
// whose extensions the test server lacks), with the compiled texts of its query-language items.
#include "canned_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::testing {

schema::SchemaDescriptor kitchen_sink_schema();
CannedCompiler kitchen_sink_compiler();

}  // namespace zorva::testing
