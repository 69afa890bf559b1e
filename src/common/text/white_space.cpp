#include "common/text/white_space.hpp"

#include "common/text/utf8.hpp"

namespace zorva::text {
namespace {

// Byte length of the white-space character that starts `s`, or 0.
std::size_t leading_white_space(std::string_view s) noexcept {
    const auto ch = decode_utf8(s, 0);
    return ch && is_white_space(ch->code) ? ch->length : 0;
}

// Byte length of the white-space character that ends `s`, or 0.
std::size_t trailing_white_space(std::string_view s) noexcept {
    // The character's lead byte is the last byte that does not carry on a sequence; it must
    // decode to exactly the bytes up to the end.
    for (std::size_t n = 1; n <= 4 && n <= s.size(); ++n) {
        if (is_utf8_continuation(s[s.size() - n])) continue;
        const auto ch = decode_utf8(s, s.size() - n);
        return ch && ch->length == n && is_white_space(ch->code) ? n : 0;
    }
    return 0;
}

}  // namespace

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

std::string_view trim_white_space(std::string_view text) noexcept {
    while (const auto n = leading_white_space(text)) text.remove_prefix(n);
    while (const auto n = trailing_white_space(text)) text.remove_suffix(n);
    return text;
}

}  // namespace zorva::text
