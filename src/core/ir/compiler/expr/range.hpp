#pragma once
// The PostgreSQL range types the range intrinsics build, and their elements.
#include <optional>
#include <string_view>

namespace zorva::compiler {

// The element type of a range type ("int8" of "int8range"); none for another type.
std::optional<std::string_view> range_element_type(std::string_view range) noexcept;

}  // namespace zorva::compiler
