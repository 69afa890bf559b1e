/*
 * Traces pointers and junction tables back to the interface that declares them, from the schema
 * descriptors alone. Pointers are looked up by name in the listed interfaces, junction tables by
 * the part of their table name before the last dot.
 */
#include "core/diff/interface_membership.hpp"

#include <algorithm>

#include "core/schema/qualified_name.hpp"

namespace zorva::diff {
namespace {

bool declares_pointer(const schema::TypeDescriptor& type, std::string_view pointer) {
    const auto named = [pointer](const auto& p) { return p.name == pointer; };
    return std::ranges::any_of(type.properties, named) || std::ranges::any_of(type.links, named) ||
           std::ranges::any_of(type.multilinks, named);
}

}  // namespace

bool inherited_from_an_interface(const std::vector<schema::TypeDescriptor>& types,
                                 const std::vector<std::string>& interfaces, std::string_view pointer) {
    for (const auto& name : interfaces) {
        const auto it = std::ranges::find_if(
            types, [&](const schema::TypeDescriptor& t) { return schema::is_qualified_name(name, t.module, t.name); });
        // A matching interface without the pointer does not end the search; the next name is
        // tried.
        if (it != types.end() && declares_pointer(*it, pointer)) return true;
    }
    return false;
}

bool junction_table_belongs_to_an_interface(const schema::SchemaDescriptor& schema, const schema::TypeDescriptor& type) {
    // For `node.tags` the owner table is `node`; a name without a dot cannot be a junction
    // table's.
    const auto dot = type.table.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string_view owner_table = std::string_view(type.table).substr(0, dot);
    return std::ranges::any_of(schema.types, [&](const schema::TypeDescriptor& t) {
        return t.abstract_ && t.module == type.module && t.table == owner_table;
    });
}

}  // namespace zorva::diff
