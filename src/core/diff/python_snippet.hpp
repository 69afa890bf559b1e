#pragma once
// The Python declaration that corresponds to a migration step's object, shown beside the step's
// DDL by the migration tool. Best effort: it reads only the step's object identity and the target
// schema, never the DDL, and an object it cannot find yields no text.
#include <optional>
#include <string>
#include <string_view>

#include "core/diff/migration_step.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::python_snippet {

// The declaration of the step's object in `schema`; absent for module steps, the composite
// rebuild step and objects the schema does not have.
std::optional<std::string> python_snippet_for_step(const diff::MigrationStep& step,
                                                   const schema::SchemaDescriptor& schema);

// The class of one object type under `decorator` (a whole line, such as "@zorva.type").
std::string python_snippet_for_class(const schema::TypeDescriptor& type, std::string_view decorator);

std::string python_snippet_for_enum(const schema::EnumDescriptor& enum_);
std::string python_snippet_for_named_tuple(const schema::NamedTupleDescriptor& tuple);
std::string python_snippet_for_function(const schema::FunctionDescriptor& function);

// The annotation for a PostgreSQL type text; a column type reference, when given, wins.
std::string python_type_hint(std::string_view pg_type, std::optional<std::string_view> type_ref = std::nullopt);

// `prefix` in front of every non-empty line; empty lines stay empty.
std::string indent_block(std::string_view text, std::string_view prefix);

}  // namespace zorva::python_snippet
