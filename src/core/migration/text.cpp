/*
 * Walks text one UTF-8 character at a time, either to strip white space from its ends or to quote
 * it for a message. Both loops rest on decode, which reports how many bytes it used and falls back
 * to one byte on bad input, so they advance on every turn and come to an end. The back end is
 * trimmed by searching for the last character's lead byte and decoding from there.
 */
#include "core/migration/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace zorva::migration::detail {
namespace {

// Lies above U+10FFFF, so no decoded character can equal it; zero would not do, because NUL is a
// valid character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 character at the start of `s`; sets `len` to the bytes it
// takes. Overlong forms, surrogates and truncated sequences are invalid
// (returned as kInvalid with len 1).
char32_t decode(std::string_view s, std::size_t& len) noexcept {
    // Reads s[0] unchecked, so callers must pass at least one byte.
    const auto b0 = static_cast<std::uint8_t>(s[0]);
    len = 1;
    if (b0 < 0x80) return b0;
    std::size_t n;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return kInvalid;
    }
    // len is still 1 on each failure path, so the caller steps over the lead byte alone and
    // resumes at the next byte.
    if (s.size() < n) return kInvalid;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        if ((b & 0xC0) != 0x80) return kInvalid;
        // Each continuation byte adds six bits: E3 80 80 starts as 0x3, becomes 0xC0, then 0x3000,
        // the ideographic space.
        cp = (cp << 6) | (b & 0x3F);
    }
    // min is the smallest code point that needs n bytes. C0 80 decodes to 0, below 0x80, and is
    // rejected as overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
    len = n;
    return cp;
}

bool is_white_space(char32_t c) noexcept {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Byte length of the white-space character that ends `s`, or 0.
std::size_t trailing_white_space(std::string_view s) noexcept {
    // A UTF-8 character is at most 4 bytes: find its lead byte and make sure
    // the character spans exactly to the end.
    for (std::size_t n = 1; n <= 4 && n <= s.size(); ++n) {
        const auto b = static_cast<std::uint8_t>(s[s.size() - n]);
        if ((b & 0xC0) == 0x80) continue;
        std::size_t len = 0;
        const char32_t c = decode(s.substr(s.size() - n), len);
        // The length check rejects stray continuation bytes: for C2 A0 80 the lead is found at n =
        // 3, but decode takes 2 bytes, so nothing is trimmed.
        return (c != kInvalid && len == n && is_white_space(c)) ? n : 0;
    }
    return 0;
}

bool escaped(char32_t c) noexcept {
    const CodeRange* end = kQuoteEscaped + kQuoteEscapedCount;
    const CodeRange* it = std::upper_bound(
        kQuoteEscaped, end, c, [](char32_t v, const CodeRange& r) { return v < r.lo; });
    // upper_bound gives the first range starting beyond c, so the range before it is the only one
    // that can hold c. This relies on the table being sorted and disjoint.
    return it != kQuoteEscaped && c <= (it - 1)->hi;
}

}  // namespace

std::string_view trim(std::string_view s) noexcept {
    while (!s.empty()) {
        std::size_t len = 0;
        const char32_t c = decode(s, len);
        if (c == kInvalid || !is_white_space(c)) break;
        s.remove_prefix(len);
    }
    while (const std::size_t n = trailing_white_space(s)) s.remove_suffix(n);
    return s;
}

std::string quote_line(std::string_view line) {
    std::string out;
    out.reserve(line.size() + 2);
    out.push_back('"');
    while (!line.empty()) {
        std::size_t len = 0;
        const char32_t c = decode(line, len);
        // The specific cases come before the table lookup, so a tab shows as \t even if a range in
        // the table covers it.
        if (c == kInvalid) {
            out += fmt::format("\\x{{{:02x}}}", static_cast<std::uint8_t>(line[0]));
        } else if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == 0) {
            out += "\\0";
        } else if (escaped(c)) {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
            out.append(line.substr(0, len));
        }
        line.remove_prefix(len);
    }
    out.push_back('"');
    return out;
}

}  // namespace zorva::migration::detail
