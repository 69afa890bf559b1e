#pragma once
// Unicode white space (the White_Space property), as the decimal and JSON readers and the
// migration-file reader trim it.
#include <string_view>

namespace zorva::text {

bool is_white_space(char32_t c) noexcept;

// Strips white space from both ends. Bytes that are not UTF-8 are never white space, so any
// input is safe and a broken sequence at either end is kept.
std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace zorva::text
