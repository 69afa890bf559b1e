#pragma once
// The standard library's built-in enums: named option texts of some built-in functions.
#include <string_view>
#include <vector>

#include "core/schema/enum_descriptor.hpp"

namespace zorva::stdlib {

// std::Endian, std::JsonEmpty and enc::Base64Alphabet, in this order. Built on first use
// from any thread, then read without locks until the process ends.
const std::vector<schema::EnumDescriptor>& stdlib_enums();

// The first built-in enum whose name, or whose "module::name", equals the text (exact,
// case-sensitive); nullptr when none does. The compiler asks this only after the
// schema's own enums, so a schema enum hides a built-in one of the same name.
const schema::EnumDescriptor* lookup_enum(std::string_view name);

}  // namespace zorva::stdlib
