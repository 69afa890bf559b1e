#pragma once
// Whether the type a property is declared with names a type at all. The text
// reaches the DDL and the compiler's casts as written: a name nothing defines
// makes a script that fails, or one that does what no one asked.
#include <optional>
#include <string>
#include <string_view>

namespace zorva::schema {
struct SchemaDescriptor;
}

namespace zorva::validate {

// What is wrong with a property's `pg_type`, worded to follow "has type '…',
// which", with the closest declared type name as a suggestion; none when the
// type is one PostgreSQL or the standard library knows (in any spelling the
// catalogue accepts, with modifiers and array forms), or the reference of one
// of the schema's enums, scalars or named tuples (quoted, "__nt__:" for a named
// tuple).
std::optional<std::string> unknown_property_type(std::string_view pg_type, const schema::SchemaDescriptor& schema);

}  // namespace zorva::validate
