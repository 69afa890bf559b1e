/*
 * Keeps the built-in enums in one static list and finds them by scanning it in order, so a lookup
 * returns a pointer into that list, which the caller does not own.
 */
#include "core/stdlib/enums.hpp"

#include "core/schema/qualified_name.hpp"

namespace zorva::stdlib {

const std::vector<schema::EnumDescriptor>& stdlib_enums() {
    // The member texts are exactly what the helper functions compare against.
    static const std::vector<schema::EnumDescriptor> enums{
        {"Endian", "std", {"Little", "Big"}},
        {"JsonEmpty", "std", {"ReturnEmpty", "ReturnTarget", "Error", "UseNull", "DeleteKey"}},
        {"Base64Alphabet", "enc", {"standard", "urlsafe"}},
    };
    return enums;
}

const schema::EnumDescriptor* lookup_enum(std::string_view name) {
    for (const auto& e : stdlib_enums()) {
        // Both 'JsonEmpty' and 'std::JsonEmpty' find the same entry.
        if (e.name == name || schema::is_qualified_name(name, e.module, e.name)) return &e;
    }
    return nullptr;
}

}  // namespace zorva::stdlib
