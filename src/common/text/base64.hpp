#pragma once
// Standard base64 (RFC 4648, section 4): the alphabet A-Z, a-z, 0-9, "+" and "/", with "="
// filling the last group to four characters.
#include <cstdint>
#include <span>
#include <string>

namespace zorva::text {

void append_base64(std::string& out, std::span<const std::uint8_t> bytes);

}  // namespace zorva::text
