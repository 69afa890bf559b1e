#include "common/text/utf8.hpp"

namespace zorva::text {
namespace {

// What the bytes at `pos` hold: a character (`length` bytes), or a bad sequence of `length`
// bytes, or (length 0) a sequence that is well formed as far as the text goes but cut short.
struct Step {
    char32_t code;
    std::uint8_t length;
    bool valid;
};

Step step(std::string_view s, std::size_t pos) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t width;
    char32_t code;
    // Bounding the second byte is what rules out overlong forms, surrogates and code points
    // past U+10FFFF, before any value is put together.
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        width = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        width = 3, code = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        width = 4, code = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return {0, 1, false};  // a continuation byte, C0 or C1 (always overlong), or F5..FF
    }
    const std::size_t left = s.size() - pos;
    if (left < 2) return {0, 0, false};
    if (byte(pos + 1) < lo || byte(pos + 1) > hi) return {0, 1, false};
    for (std::size_t k = 1; k < width; ++k) {
        if (k >= left) return {0, 0, false};
        const unsigned char b = byte(pos + k);
        if ((b & 0xC0) != 0x80) return {0, static_cast<std::uint8_t>(k), false};
        code = (code << 6) | (b & 0x3F);
    }
    return {code, static_cast<std::uint8_t>(width), true};
}

}  // namespace

std::optional<Utf8Char> decode_utf8(std::string_view text, std::size_t pos) noexcept {
    if (pos >= text.size()) return std::nullopt;
    const Step st = step(text, pos);
    if (!st.valid) return std::nullopt;
    return Utf8Char{st.code, st.length};
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::optional<Utf8Fault> find_utf8_fault(std::string_view bytes) noexcept {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // ASCII runs are the common case; skip them without a call.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Step st = step(bytes, i);
        if (!st.valid) {
            if (st.length == 0) return Utf8Fault{i, std::nullopt};
            return Utf8Fault{i, st.length};
        }
        i += st.length;
    }
    return std::nullopt;
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) noexcept {
    std::size_t cut = 0;
    for (std::size_t chars = 0; cut < text.size(); ++cut) {
        if (!is_utf8_continuation(text[cut]) && chars++ == count) break;
    }
    return text.substr(0, cut);
}

}  // namespace zorva::text
