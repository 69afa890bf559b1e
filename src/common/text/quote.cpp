/*
 * Writes a text between double quotes, decoding one character at a time. Each step either shows a
 * malformed byte and moves on by one, or writes a valid character as a named escape, as hex or
 * unchanged and moves on by its whole length. The style decides how malformed bytes look and which
 * characters beyond the named ones become hex.
 */
#include "common/text/quote.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "common/text/unicode_tables.hpp"
#include "common/text/utf8.hpp"

namespace zorva::text {
namespace {

bool unprintable(char32_t c) noexcept {
    const auto ranges = tables::escaped_ranges();
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                     [](char32_t v, const tables::CodeRange& r) { return v < r.first; });
    // The candidate is the last range starting at or below c, so checking its end is enough; this
    // needs sorted ranges that do not overlap.
    return it != ranges.begin() && c <= std::prev(it)->last;
}

bool escaped(char32_t c, Escape escape) noexcept {
    switch (escape) {
        case Escape::AsciiControls: return c < 0x20 || c == 0x7F;
        case Escape::Controls: return c < 0x20 || (c >= 0x7F && c <= 0x9F);
        case Escape::Unprintable: return unprintable(c);
    }
    return false;
}

void append_hex(std::string& out, std::uint32_t v, int min_digits) {
    // Pads on the left: byte 0x0A with two digits becomes "0a".
    char buf[8];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, 16);
    out.append(static_cast<std::size_t>(std::max(0, min_digits - static_cast<int>(res.ptr - buf))), '0');
    out.append(buf, res.ptr);
}

void append_bad_byte(std::string& out, unsigned char b, BadByte style) {
    switch (style) {
        case BadByte::Replacement: out += "\xEF\xBF\xBD"; return;
        case BadByte::HexBraced:
            out += "\\x{";
            append_hex(out, b, 2);
            out += '}';
            return;
        case BadByte::Hex:
            out += "\\x";
            append_hex(out, b, 2);
            return;
    }
}

}  // namespace

void append_quoted(std::string& out, std::string_view text, QuoteStyle style) {
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto ch = decode_utf8(text, i);
        if (!ch) {
            append_bad_byte(out, static_cast<unsigned char>(text[i]), style.bad_byte);
            // Moving on by one byte makes a cut sequence show byte by byte: E2 82 at the end of
            // the text gives \xe2\x82 in the Hex style.
            ++i;
            continue;
        }
        switch (ch->code) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\0': out += "\\0"; break;
            default:
                if (escaped(ch->code, style.escape)) {
                    out += "\\u{";
                    append_hex(out, ch->code, 1);
                    out += '}';
                } else {
                    out.append(text.substr(i, ch->length));
                }
        }
        i += ch->length;
    }
    out += '"';
}

std::string quoted(std::string_view text, QuoteStyle style) {
    std::string out;
    append_quoted(out, text, style);
    return out;
}

}  // namespace zorva::text
