#pragma once
// Trimming of Unicode white space (the White_Space property) at both ends of
// a UTF-8 text, as the decimal and JSON readers do before parsing.
#include <string_view>

namespace zorva::pgcon {

std::string_view trim_whitespace(std::string_view text) noexcept;

}  // namespace zorva::pgcon
