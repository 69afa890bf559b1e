#pragma once
// Text helpers shared by the migration-file code: Unicode white-space trimming
// and the quoted form of a line used in error messages.
#include <cstddef>
#include <string>
#include <string_view>

namespace zorva::migration::detail {

// Strips Unicode white space (the White_Space property) from both ends. Bytes
// that are not valid UTF-8 are never white space, so any input is safe.
std::string_view trim(std::string_view s) noexcept;

// The line in double quotes with `"` and `\` escaped, tab, carriage return,
// line feed and NUL as \t \r \n \0, and other control, combining or
// non-printable characters as \u{hex}. Bytes that are not valid UTF-8 show
// as \x{hh} so that nothing is hidden or lost.
std::string quote_line(std::string_view line);

struct CodeRange {
    char32_t lo;
    char32_t hi;
};
// Sorted, disjoint ranges of the code points quote_line escapes as \u{...}.
extern const CodeRange kQuoteEscaped[];
extern const std::size_t kQuoteEscapedCount;

}  // namespace zorva::migration::detail
