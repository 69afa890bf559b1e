/*
 * Strips white space by measuring one character at an end of the text, in bytes, and cutting it
 * off until the measure is 0.
 */
#include "pgcon/whitespace.hpp"

#include <array>

namespace zorva::pgcon {
namespace {

// The multi-byte white-space characters in UTF-8: U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
constexpr std::array<std::string_view, 18> kWide = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
};
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool ascii_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::size_t leading_space(std::string_view s) noexcept {
    if (s.empty()) return 0;
    if (ascii_space(s.front())) return 1;
    if (s.starts_with(kIdeographicSpace)) return kIdeographicSpace.size();
    for (const auto w : kWide) {
        if (s.starts_with(w)) return w.size();
    }
    return 0;
}

// Matching whole sequences from the end is enough: each starts with a lead byte, so in valid UTF-8
// it cannot be the tail of another character.
std::size_t trailing_space(std::string_view s) noexcept {
    if (s.empty()) return 0;
    if (ascii_space(s.back())) return 1;
    if (s.ends_with(kIdeographicSpace)) return kIdeographicSpace.size();
    for (const auto w : kWide) {
        if (s.ends_with(w)) return w.size();
    }
    return 0;
}

}  // namespace

// The result is a view into the same buffer, empty when all is white space.
std::string_view trim_whitespace(std::string_view text) noexcept {
    while (const auto n = leading_space(text)) text.remove_prefix(n);
    while (const auto n = trailing_space(text)) text.remove_suffix(n);
    return text;
}

}  // namespace zorva::pgcon
