#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view data);

// Lower-case hexadecimal SHA-256 of `data` (64 characters).
std::string sha256_hex(std::string_view data);

// Lower-case hexadecimal of raw bytes.
std::string to_hex(const std::uint8_t* bytes, std::size_t n);

}  // namespace zorva
