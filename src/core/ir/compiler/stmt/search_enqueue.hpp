#pragma once
// The index-outbox jobs a data-modifying statement queues for the search
// indexes kept outside PostgreSQL. Read only the schema, never the compiler.
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::schema {
struct SchemaDescriptor;
struct TypeDescriptor;
}  // namespace zorva::schema

namespace zorva::compiler {

// One job per search index of the type kept by an external engine, in the
// type's order; `operation` is "index" or "delete".
std::vector<ir::SearchEnqueueInfo> collect_search_enqueue(const schema::TypeDescriptor& type,
                                                          std::string_view type_name, std::string_view operation);

// The jobs of every implementor in turn, each under its own type's name; an
// implementor no schema type answers to queues nothing.
std::vector<ir::SearchEnqueueInfo> collect_poly_search_enqueue(const std::vector<ir::IrPolyImplementor>& implementors,
                                                               const schema::SchemaDescriptor& schema,
                                                               std::string_view operation);

}  // namespace zorva::compiler
