/*
 * Checks a text against the JSON number grammar in one pass: an index moves over sign, whole part,
 * fraction and exponent, and the text passes if nothing is left over.
 */
#include "common/text/json_number.hpp"

#include <cstddef>

#include "common/text/ascii.hpp"

namespace zorva::text {
namespace {

// Skips one or more digits from `i`; false when there is none.
bool digits(std::string_view text, std::size_t& i) noexcept {
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i > start;
}

}  // namespace

bool is_json_number(std::string_view text) noexcept {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0') {
        // A leading 0 is the complete whole part, so "01" stops at index 1 and fails the length
        // check at the end.
        ++i;
    } else if (i >= text.size() || text[i] < '1' || text[i] > '9' || !digits(text, i)) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits(text, i)) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits(text, i)) return false;
    }
    return i == text.size();
}

}  // namespace zorva::text
