#pragma once
// Schema items are addressed as "module::name" (type targets, interfaces, junction types,
// functions, globals, enums, named tuples). Every such text is built and split here;
// scripts/check-helpers fails on an inline copy.
#include <cstddef>
#include <optional>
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

// The two parts of a qualified name.
struct NameParts {
    std::string_view module;
    std::string_view name;
};

// The module and the name of "module::name", split where the module ends (a module
// name is one segment: at the first "::"); none for a name without a module.
constexpr std::optional<NameParts> split_qualified_name(std::string_view qualified) noexcept {
    const std::size_t at = qualified.find("::");
    if (at == std::string_view::npos) return std::nullopt;
    return NameParts{qualified.substr(0, at), qualified.substr(at + 2)};
}

}  // namespace zorva::schema
