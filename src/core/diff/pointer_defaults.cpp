/*
 * Picks the SQL text for a column's DEFAULT, handing query-language defaults to the compiler with
 * the whole schema.
 */
#include "core/diff/pointer_defaults.hpp"

namespace zorva::diff {

std::optional<std::string> property_default(const schema::PropertyDescriptor& property,
                                            const schema::SchemaDescriptor& schema,
                                            const export_::SchemaCompiler& compiler) {
    // SQL text wins when both forms are present, and the compiler is then not called. An empty
    // result means that the column gets no DEFAULT.
    if (property.default_sql) return property.default_sql;
    if (property.default_vexl) return compiler.scalar_default(*property.default_vexl, schema);
    return std::nullopt;
}

std::optional<std::string> link_default(const schema::LinkDescriptor& link, const schema::SchemaDescriptor& schema,
                                        const export_::SchemaCompiler& compiler) {
    if (link.default_vexl) return compiler.scalar_default(*link.default_vexl, schema);
    return std::nullopt;
}

}  // namespace zorva::diff
