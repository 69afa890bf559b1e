#pragma once
// The column list and the predicate of a plain index.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

struct IndexBody {
    std::string body;       // "(...)"
    std::string predicate;  // " WHERE NOT (...)", or empty without `unless`
    friend bool operator==(const IndexBody&, const IndexBody&) = default;
};

// With `expression`, its SQL in parentheses (the pointers are not used); otherwise one column per
// pointer: a property's column, a single link's "{}_id" column, or else the compiled path
// ".{pointer}" in parentheses. `unless` adds the predicate. A compile error comes back unchanged.
std::expected<IndexBody, error::VexlError> index_body_and_predicate(const schema::TypeDescriptor& type,
                                                                    const std::vector<std::string>& pointers,
                                                                    const std::optional<std::string>& expression,
                                                                    const std::optional<std::string>& unless,
                                                                    const schema::SchemaDescriptor& schema,
                                                                    const SchemaCompiler& compiler = query_compiler());

// The same for an index a junction type declares, which lives on the junction tables of the
// links through that type: its pointers are their columns, `source`, `target` and the type's
// properties other than `id`; any other pointer is an error, as those tables hold nothing else.
// An expression and `unless` compile against the junction type.
std::expected<IndexBody, error::VexlError> junction_index_body(const schema::TypeDescriptor& junction_type,
                                                               const schema::IndexDescriptor& index,
                                                               const schema::SchemaDescriptor& schema,
                                                               const SchemaCompiler& compiler = query_compiler());

}  // namespace zorva::export_
