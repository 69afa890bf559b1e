#include "core/schema/unicode_lower.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace zorva::schema {
namespace {

struct LowerPair {
    char32_t from;
    char32_t to;
};

enum class SigmaClass : std::uint8_t { Other, Ignorable, Cased };

// A run reaches from its start up to the start of the next one; the last run has no upper end.
struct SigmaRun {
    char32_t start;
    SigmaClass cls;
};

#include "core/schema/unicode_lower_data.inc"

constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kSmallSigma = 0x3C3;
constexpr char32_t kFinalSigma = 0x3C2;
constexpr char32_t kCapitalIWithDot = 0x130;

// One decoded character, or one byte that is not part of valid UTF-8 (valid == false).
struct Unit {
    char32_t cp;
    std::size_t offset;
    std::size_t size;
    bool valid;
};

// Decodes one character at `i`, never reading past the end of `s`.
Unit decode(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, i, 1, true};
    std::size_t need;
    char32_t cp;
    char32_t min;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII, and F5 and
    // above because they would exceed U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return {b0, i, 1, false};
    }
    // A failed sequence gives up its first byte only, so decoding tries again at the very next
    // byte.
    if (s.size() - i - 1 < need) return {b0, i, 1, false};
    for (std::size_t k = 1; k <= need; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {b0, i, 1, false};
        // Each continuation byte adds six bits: CE A3 starts with 0x0E and becomes 0x380 | 0x23 =
        // 0x3A3.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates, and values past the
    // last code point, such as F4 90 80 80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {b0, i, 1, false};
    return {cp, i, need + 1, true};
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t lower_of(char32_t cp) {
    const auto it = std::lower_bound(std::begin(kLowerPairs), std::end(kLowerPairs), cp,
                                     [](const LowerPair& p, char32_t c) { return p.from < c; });
    return it != std::end(kLowerPairs) && it->from == cp ? it->to : cp;
}

SigmaClass sigma_class(const Unit& u) {
    if (!u.valid) return SigmaClass::Other;
    const auto it = std::upper_bound(std::begin(kSigmaRuns), std::end(kSigmaRuns), u.cp,
                                     [](char32_t c, const SigmaRun& r) { return c < r.start; });
    // The run before the first one that starts after the character is the one covering it. The
    // table's first run must start at 0, or there would be no earlier run to step back to.
    return std::prev(it)->cls;
}

// Final_Sigma: preceded by a cased letter and not followed by one, case-ignorable characters
// in between skipped on both sides.
bool is_final_sigma(const std::vector<Unit>& units, std::size_t at) {
    std::size_t j = at;
    SigmaClass before = SigmaClass::Other;
    while (j > 0) {
        before = sigma_class(units[--j]);
        if (before != SigmaClass::Ignorable) break;
    }
    // Reaching the start of the text over ignorable characters alone leaves Ignorable here, so
    // such a sigma is not final.
    if (before != SigmaClass::Cased) return false;
    for (std::size_t k = at + 1; k < units.size(); ++k) {
        const auto cls = sigma_class(units[k]);
        if (cls != SigmaClass::Ignorable) return cls != SigmaClass::Cased;
    }
    return true;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
    std::vector<Unit> units;
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        units.push_back(decode(text, i));
        i += units.back().size;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < units.size(); ++k) {
        const Unit& u = units[k];
        if (!u.valid) {
            out += text[u.offset];
        } else if (u.cp == kCapitalSigma) {
            encode(is_final_sigma(units, k) ? kFinalSigma : kSmallSigma, out);
        } else if (u.cp == kCapitalIWithDot) {
            // This letter becomes two characters, i and a combining dot above, which a LowerPair
            // cannot hold. Two bytes turn into three, so the output can outgrow the reserved size.
            encode(0x69, out);
            encode(0x307, out);
        } else {
            encode(lower_of(u.cp), out);
        }
    }
    return out;
}

}  // namespace zorva::schema
