/*
 * Scans the bytes once from the front, judging each sequence by its lead byte and the range that
 * byte allows for the second one, and stops at the first fault, so everything before the reported
 * offset is valid.
 */
#include "common/utf8.hpp"

namespace zorva {

std::optional<Utf8Fault> find_utf8_fault(std::span<const std::uint8_t> s) noexcept {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t width = 0;
        std::uint8_t lo = 0x80, hi = 0xBF;  // the range allowed for the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            width = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            width = 3;
            if (b == 0xE0) lo = 0xA0;  // overlong
            if (b == 0xED) hi = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            width = 4;
            if (b == 0xF0) lo = 0x90;  // overlong
            if (b == 0xF4) hi = 0x8F;  // beyond U+10FFFF
        } else {
            // Continuation bytes, C0, C1 and F5 upward cannot start a sequence.
            return Utf8Fault{i, 1};
        }
        if (i + 1 >= n) return Utf8Fault{i, std::nullopt};
        if (s[i + 1] < lo || s[i + 1] > hi) return Utf8Fault{i, 1};
        for (std::size_t k = 2; k < width; ++k) {
            if (i + k >= n) return Utf8Fault{i, std::nullopt};
            // The k bytes before this one form a valid prefix: E2 82 41 gives an error_len of 2,
            // leaving 41 out of the bad sequence.
            if ((s[i + k] & 0xC0) != 0x80) return Utf8Fault{i, static_cast<std::uint8_t>(k)};
        }
        i += width;
    }
    return std::nullopt;
}

}  // namespace zorva
