/*
 * Derives the needed extensions from the schema's types and writes a statement for each one the
 * database does not list. The second function walks the first one's result, so its statements keep
 * that order.
 */
#include "core/diff/extensions.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace zorva::diff {

std::vector<std::string> required_extensions(const schema::SchemaDescriptor& schema) {
    std::vector<std::string> out;
    // any_of answers once for the whole schema, so an extension is listed once however many types
    // need it.
    if (std::ranges::any_of(schema.types, [](const auto& t) { return !t.vector_indexes.empty(); })) out.emplace_back("vector");
    if (std::ranges::any_of(schema.types, [](const auto& t) { return t.partition.has_value(); })) out.emplace_back("pg_partman");
    return out;
}

std::vector<std::string> missing_extension_ddl(const schema::SchemaDescriptor& target, const DbState& current) {
    std::vector<std::string> out;
    for (const auto& name : required_extensions(target)) {
        if (std::ranges::find(current.extensions, name) == current.extensions.end()) {
            out.push_back(fmt::format("CREATE EXTENSION IF NOT EXISTS \"{}\";", name));
        }
    }
    return out;
}

}  // namespace zorva::diff
