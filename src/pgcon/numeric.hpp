#pragma once
// NUMERIC between PostgreSQL's binary form (base-10000 digit groups) and
// decimal text, exactly: no floating point on the way in either direction.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "pgcon/error.hpp"

namespace zorva::pgcon::numeric {

// The decimal text of a binary body: an optional minus, integer digits and
// exactly dscale fraction digits, or NaN, Infinity, -Infinity.
std::expected<std::string, Error> decode(std::span<const std::uint8_t> body);

// Appends the binary body of a decimal text (signs, fractions, exponents and
// the special values NaN and Infinity in any letter case).
std::expected<void, Error> encode(std::string_view text, std::string& out);

// The encoding error for a text with too many digits before the decimal point.
Error invalid(std::string_view text);

}  // namespace zorva::pgcon::numeric
