#pragma once
// The column DEFAULT a pointer implies: one rule for the implied state, new tables and the column
// diff, so that they never disagree about a default.
#include <optional>
#include <string>

#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// `default_sql` as written; else the compiled `default_vexl`, which may give nothing; else nothing.
std::optional<std::string> property_default(const schema::PropertyDescriptor& property,
                                            const schema::SchemaDescriptor& schema,
                                            const export_::SchemaCompiler& compiler);

// Only a query-language default, compiled, can give a link column its DEFAULT.
std::optional<std::string> link_default(const schema::LinkDescriptor& link, const schema::SchemaDescriptor& schema,
                                        const export_::SchemaCompiler& compiler);

}  // namespace zorva::diff
