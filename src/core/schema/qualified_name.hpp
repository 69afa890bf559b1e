#pragma once
// Schema items are addressed as "module::name" (type targets, interfaces, junction types).
#include <string>
#include <string_view>

namespace zorva::schema {

// Whether `qualified` is exactly module "::" name, without building that text.
constexpr bool is_qualified_name(std::string_view qualified, std::string_view module, std::string_view name) noexcept {
    return qualified.size() == module.size() + 2 + name.size() && qualified.starts_with(module) &&
           qualified.substr(module.size(), 2) == "::" && qualified.ends_with(name);
}

// module "::" name of a type or a function descriptor.
template <class Descriptor>
std::string qualified_name(const Descriptor& d) {
    return d.module + "::" + d.name;
}

}  // namespace zorva::schema
