#pragma once
// The built-in types the decoder gives as text, because the value model has
// no variant for them: the geometric types, the network addresses, timetz
// and money. Each is written from its binary wire form as the server writes
// its text form, money excepted: the server's money text depends on its
// lc_monetary (symbol, separators), so the amount is written as plain
// decimal text with the number of fraction digits the database uses.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "pgcon/codec.hpp"
#include "pgcon/error.hpp"

namespace zorva::pgcon {

// Whether `oid` is one of these types.
bool has_text_form(std::uint32_t oid) noexcept;

// The text of one non-NULL value of such a type; `money_scale` is the
// database's number of money fraction digits.
std::expected<std::string, Error> text_form(std::uint32_t oid, WireBytes bytes, std::uint8_t money_scale);

// A float8 as the server writes it: the shortest text that reads back the
// same, positional from 1e-4 to below 1e15, otherwise with an exponent of at
// least two digits ("1e+15", "1.5e-05"); "Infinity", "-Infinity", "NaN".
std::string pg_float8_text(double v);

}  // namespace zorva::pgcon
