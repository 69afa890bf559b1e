#include "common/text/similarity.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/text/utf8.hpp"

namespace zorva::text {
namespace {

// Characters, with an invalid byte mapped outside the Unicode range so that it
// equals only the same invalid byte.
std::vector<char32_t> characters(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (auto c = decode_utf8(s, i)) {
            out.push_back(c->code);
            i += c->length;
        } else {
            out.push_back(0x110000 + static_cast<unsigned char>(s[i]));
            ++i;
        }
    }
    return out;
}

double jaro(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    if (a.empty() && b.empty()) return 1.0;
    if (a.empty() || b.empty()) return 0.0;

    const std::size_t longer = std::max(a.size(), b.size());
    const std::size_t window = longer / 2 > 0 ? longer / 2 - 1 : 0;
    std::vector<bool> a_matched(a.size()), b_matched(b.size());
    std::size_t matches = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::size_t lo = i > window ? i - window : 0;
        const std::size_t hi = std::min(b.size(), i + window + 1);
        for (std::size_t j = lo; j < hi; ++j) {
            if (!b_matched[j] && a[i] == b[j]) {
                a_matched[i] = b_matched[j] = true;
                ++matches;
                break;
            }
        }
    }
    if (matches == 0) return 0.0;

    // Matched characters that stand in a different order, counted in pairs.
    std::size_t out_of_order = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a_matched[i]) continue;
        while (!b_matched[j]) ++j;
        if (a[i] != b[j]) ++out_of_order;
        ++j;
    }
    const double m = static_cast<double>(matches);
    const double t = static_cast<double>(out_of_order / 2);
    return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) + (m - t) / m) / 3.0;
}

}  // namespace

double jaro_winkler(std::string_view a, std::string_view b) {
    const auto ca = characters(a);
    const auto cb = characters(b);
    const double sim = jaro(ca, cb);
    // The common prefix earns its bonus whatever the Jaro score, as in the
    // usual string-similarity libraries: "lenn" and "left" score 0.7333.
    std::size_t prefix = 0;
    while (prefix < 4 && prefix < ca.size() && prefix < cb.size() && ca[prefix] == cb[prefix]) ++prefix;
    return sim + 0.1 * static_cast<double>(prefix) * (1.0 - sim);
}

}  // namespace zorva::text
