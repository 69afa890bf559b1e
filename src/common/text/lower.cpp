/*
 * Lowers a UTF-8 text in two passes. The first decodes it into units that remember their byte
 * offsets, with each malformed byte as a unit of its own; the second writes the units out in lower
 * case. The list of units lets a capital sigma look at its neighbours in both directions before
 * its form is chosen.
 */
#include "common/text/lower.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/text/unicode_tables.hpp"
#include "common/text/utf8.hpp"

namespace zorva::text {
namespace {

using tables::SigmaClass;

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

// A binary search, so the pairs must be sorted by from; a character without a pair comes back
// unchanged.
char32_t lower_of(char32_t cp) {
    const auto pairs = tables::lower_pairs();
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), cp,
                                     [](const tables::LowerPair& p, char32_t c) { return p.from < c; });
    return it != pairs.end() && it->from == cp ? it->to : cp;
}

SigmaClass sigma_class(const Unit& u) {
    if (!u.valid) return SigmaClass::Other;
    const auto runs = tables::sigma_runs();
    // Finds the first run that starts after the character, so the run before it holds the
    // character. The runs must be sorted, and the first must start at or below any code asked for,
    // or std::prev would step before the beginning.
    const auto it = std::upper_bound(runs.begin(), runs.end(), u.cp,
                                     [](char32_t c, const tables::SigmaRun& r) { return c < r.start; });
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
    // Reaching the start of the text over ignorable characters alone leaves before at Ignorable,
    // which also means that no cased letter precedes.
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
        if (const auto ch = decode_utf8(text, i)) {
            units.push_back({ch->code, i, ch->length, true});
        } else {
            units.push_back({static_cast<unsigned char>(text[i]), i, 1, false});
        }
        i += units.back().size;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < units.size(); ++k) {
        const Unit& u = units[k];
        if (!u.valid) {
            out += text[u.offset];
        } else if (u.cp == kCapitalSigma) {
            append_utf8(out, is_final_sigma(units, k) ? kFinalSigma : kSmallSigma);
        } else if (u.cp == kCapitalIWithDot) {
            // This character lowers to two code points, which a pair with its single target cannot
            // express.
            out += "i\xCC\x87";  // U+0069 U+0307
        } else {
            append_utf8(out, lower_of(u.cp));
        }
    }
    return out;
}

}  // namespace zorva::text
