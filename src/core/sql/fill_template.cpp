/*
 * Replaces `$1`, `$2` and so on with the arguments in one left-to-right pass, so a `$1` inside an
 * argument's own text is not expanded again.
 */
#include <cstdint>

#include "core/sql/emit.hpp"

namespace zorva::sql {

std::string fill_template(std::string_view tmpl, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(tmpl.size() + 16);
    std::size_t i = 0;
    while (i < tmpl.size()) {
        std::size_t j = i + 1;
        if (tmpl[i] == '$') {
            while (j < tmpl.size() && tmpl[j] >= '0' && tmpl[j] <= '9') ++j;
        }
        // True for an ordinary character and for a `$` with no digit after it.
        if (j == i + 1) {
            out += tmpl[i++];
            continue;
        }
        // The whole run of digits is the number: "$12" is argument 12, never
        // argument 1 followed by "2".
        std::uint64_t n = 0;
        bool fits = true;
        for (std::size_t k = i + 1; k < j && fits; ++k) {
            const auto d = static_cast<std::uint64_t>(tmpl[k] - '0');
            // Tested before the multiplication: a number too large wraps `n`, which is then not
            // read.
            fits = n <= (UINT64_MAX - d) / 10;
            n = n * 10 + d;
        }
        if (fits && n >= 1 && n <= args.size()) {
            out += args[n - 1];
        } else {
            // With two arguments, `$0` and `$3` stay as written.
            out += tmpl.substr(i, j - i);
        }
        i = j;
    }
    return out;
}

}  // namespace zorva::sql
