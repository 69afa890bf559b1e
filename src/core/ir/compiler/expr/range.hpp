#pragma once
// The PostgreSQL range types the range intrinsics build, and their elements.
#include <optional>
#include <string>
#include <string_view>

namespace zorva::compiler {

// The element type of a range or multirange type ("int8" of "int8range" and of
// "int8multirange"); none for another type.
std::optional<std::string_view> range_element_type(std::string_view range) noexcept;

// The SQL of `range_unpack` over a range of type `range`, with a step or
// without, where the catalogue's one form does not serve: a range of dates is
// walked by days (or its step) and its points are dates, and a step of a
// numeric range is made numeric. None where the catalogue's form serves.
std::optional<std::string> range_unpack_sql(std::string_view range, bool stepped);

}  // namespace zorva::compiler
