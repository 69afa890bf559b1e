#pragma once
// Schema items are addressed as "module::name" (type targets, interfaces, junction types,
// functions, globals, enums, named tuples). Every such text is built here; scripts/check-helpers
// fails on an inline copy.
#include <string>
#include <string_view>

namespace zorva::schema {

// Whether `qualified` is exactly module "::" name, without building that text.
constexpr bool is_qualified_name(std::string_view qualified, std::string_view module, std::string_view name) noexcept {
    return qualified.size() == module.size() + 2 + name.size() && qualified.starts_with(module) &&
           qualified.substr(module.size(), 2) == "::" && qualified.ends_with(name);
}

// module "::" name.
inline std::string qualified_name(std::string_view module, std::string_view name) {
    std::string out;
    out.reserve(module.size() + 2 + name.size());
    out.append(module).append("::").append(name);
    return out;
}

// module "::" name of a descriptor (a type, function, global, enum, named tuple...).
template <class Descriptor>
std::string qualified_name(const Descriptor& d) {
    return qualified_name(d.module, d.name);
}

}  // namespace zorva::schema
