#pragma once
// A schema that uses every record, every enum variant and both an absent and an empty list of
// tuple members, with its exact compact JSON text.
#include <string_view>

#include "core/schema/descriptors.hpp"

namespace zorva::testing {

schema::SchemaLists full_schema_lists();

// to_json of full_schema_lists().
extern const std::string_view kFullSchemaJson;

}  // namespace zorva::testing
