#pragma once
// Text helpers shared by the front end, the SQL writer and the compiler: UTF-8
// decoding, the quoted form of texts, and the three layouts of 64-bit floats.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::parse {

struct Utf8Char {
    char32_t code;
    std::uint8_t length;  // bytes taken by the encoding, 1 to 4
};

// Decodes the character that starts at text[pos]. Returns nullopt when the bytes
// there are not one complete, well-formed UTF-8 sequence (truncated, a stray
// continuation byte, an overlong form, a surrogate, above U+10FFFF) or when pos
// is at or past the end. Never reads outside the text.
std::optional<Utf8Char> decode_utf8(std::string_view text, std::size_t pos) noexcept;

// Appends the UTF-8 encoding of a Unicode scalar value.
void append_utf8(std::string& out, char32_t c);

// The quoted form of a text: between double quotes, with backslash, double quote,
// tab, carriage return, line feed and NUL written as \\ \" \t \r \n \0, and every
// character that is not printable or extends a grapheme written as \u{hex}. A
// single quote stays as it is. A byte that does not start well-formed UTF-8 is
// written as U+FFFD.
void append_quoted(std::string& out, std::string_view text);
std::string quoted(std::string_view text);

// All three layouts use the shortest decimal digits that read back as the same
// 64-bit value; NaN is "NaN" and the infinities "inf" and "-inf".
//
// Display layout: positional, no exponent, and no fraction for whole values:
// 2, 1000, 0.0000001, 100000000000000000000000, -0.
void append_float_display(std::string& out, double v);
std::string float_display(double v);

// Debug layout: positional with at least one fractional digit when the value is
// zero or its magnitude is in [1e-4, 1e16) (1.0, 0.0001, -0.0); otherwise the
// scientific layout (1e16, 2.5e-5).
void append_float_debug(std::string& out, double v);
std::string float_debug(double v);

// Scientific layout: the first digit, the other digits after a point when there
// are any, "e" and the exponent without "+" or leading zeros (1e16, 2.5e-5,
// 1.2345e20, 0e0).
void append_float_exp(std::string& out, double v);
std::string float_exp(double v);

}  // namespace zorva::parse
