#pragma once
// UTF-8 validation of wire text: a value that is not UTF-8 is an error naming
// where the first invalid byte is, never text handed on unchecked.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "pgcon/error.hpp"

namespace zorva::pgcon {

// The first invalid sequence in the bytes, or none when they are UTF-8.
std::optional<Utf8Error> find_utf8_error(std::span<const std::uint8_t> bytes) noexcept;

// The bytes as text when they are UTF-8, else the Utf8 error.
std::expected<std::string_view, Error> as_utf8(std::span<const std::uint8_t> bytes);

}  // namespace zorva::pgcon
