#pragma once
// ASCII character classes for the texts whose syntax is ASCII: JSON, SQL as PostgreSQL writes
// it back, Vexl's numbers, our own signature texts. Inline: lexers and readers call them per
// byte.
#include <string_view>

namespace zorva::text {

// Takes an int so that a reader's end-of-input marker (-1) and a plain or unsigned char all
// ask the same question.
constexpr bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit in either case, or -1 for any other byte.
constexpr int hex_value(int c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether two texts are the same but for the case of ASCII letters (SQL's keywords and the
// words that input functions read: NaN, Infinity).
constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Space, tab, line feed, carriage return, form feed, vertical tab: white space as
// PostgreSQL's scanner and the C locale's isspace know it.
constexpr bool is_ascii_space(int c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Strips ASCII white space from both ends (trim_white_space is the Unicode one, for text a
// user wrote).
constexpr std::string_view trim_ascii_space(std::string_view s) noexcept {
    while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace zorva::text
