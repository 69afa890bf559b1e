#pragma once
#include <string>
#include <string_view>

namespace zorva::text {

// The full Unicode lower-case mapping of a UTF-8 text, with the one contextual rule that does
// not depend on language (a capital sigma ending a word becomes the final sigma). Bytes that do
// not form valid UTF-8 are copied unchanged.
std::string unicode_lower(std::string_view text);

}  // namespace zorva::text
