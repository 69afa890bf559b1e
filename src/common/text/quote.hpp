#pragma once
// The quoted form of a text in messages and debug output: between double quotes, with
// backslash, double quote, tab, carriage return, line feed and NUL written as \\ \" \t \r \n \0
// and the characters the style picks written as \u{hex}; a single quote stays as it is. Each
// output that shows texts this way keeps its own choice of what else is escaped and of how a
// byte that is not UTF-8 shows, as readers of that output have come to expect it.
#include <cstdint>
#include <string>
#include <string_view>

namespace zorva::text {

// The characters written as \u{hex} besides the named escapes.
enum class Escape : std::uint8_t {
    AsciiControls,  // U+0000..U+001F and U+007F
    Controls,       // those and U+0080..U+009F
    // Every character that is not printable (control, format, surrogate, private use,
    // unassigned, separators other than the ASCII space) or extends a grapheme, so that nothing
    // invisible or combining hides in a message.
    Unprintable,
};

// How a byte that does not start well-formed UTF-8 shows; every such byte shows on its own.
enum class BadByte : std::uint8_t {
    Replacement,  // U+FFFD
    HexBraced,    // \x{ff}
    Hex,          // \xff
};

struct QuoteStyle {
    Escape escape = Escape::Unprintable;
    BadByte bad_byte = BadByte::Replacement;
};

void append_quoted(std::string& out, std::string_view text, QuoteStyle style = {});
std::string quoted(std::string_view text, QuoteStyle style = {});

}  // namespace zorva::text
