#pragma once
// The schema JSON form: the compact text a schema is saved as (in the database, beside each
// migration) and loaded back from, and the same content as a JSON value for comparisons.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/schema/descriptors.hpp"

namespace zorva::schema {

// The compact text: every record an object with all its fields in declaration order, no
// whitespace anywhere. Cannot fail.
std::string to_json(const SchemaDescriptor& schema);

// Reads a schema from its text (object members in any order, whitespace anywhere, records also
// as arrays of their field values). Fails with one message: the first error met, followed by
// " at line {} column {}". Nothing of a partly read schema is returned.
std::expected<SchemaDescriptor, std::string> from_json(std::string_view text);

// The JSON value of any schema record (SchemaDescriptor and every record nested in it): the
// same members and values as the text form, objects keyed in ascending byte order. The set of
// functions needing globals takes no part.
template <class Record>
nlohmann::json to_json_value(const Record& record);

}  // namespace zorva::schema
