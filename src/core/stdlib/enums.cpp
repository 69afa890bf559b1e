#include "core/stdlib/enums.hpp"

namespace zorva::stdlib {
namespace {

bool is_qualified_name(const schema::EnumDescriptor& e, std::string_view text) {
    return text.size() == e.module.size() + 2 + e.name.size() && text.starts_with(e.module) &&
           text.substr(e.module.size(), 2) == "::" && text.ends_with(e.name);
}

}  // namespace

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
        if (e.name == name || is_qualified_name(e, name)) return &e;
    }
    return nullptr;
}

}  // namespace zorva::stdlib
