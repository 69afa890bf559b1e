#include "core/diff/default_text.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/sql_quote.hpp"
#include "common/text/ascii.hpp"
#include "core/diff/column_diff.hpp"
#include "core/diff/expression_form.hpp"

namespace zorva::diff {
namespace {

using text::is_digit;

// An optionally signed decimal number: digits, a fraction, an exponent.
bool is_number(std::string_view s) {
    if (s.starts_with('-') || s.starts_with('+')) s.remove_prefix(1);
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        const std::size_t start = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        if (i == start) return false;
    }
    return i == s.size();
}

// Parentheses around the whole text, as the catalogue puts them around a negative number.
std::string_view unwrap(std::string_view s) {
    s = text::trim_ascii_space(s);
    while (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        int depth = 0;
        bool whole = true;
        for (std::size_t i = 0; i + 1 < s.size(); ++i) {
            if (s[i] == '(') ++depth;
            if (s[i] == ')' && --depth == 0) {
                whole = false;
                break;
            }
        }
        if (!whole) break;
        s = text::trim_ascii_space(s.substr(1, s.size() - 2));
    }
    return s;
}

// A string literal at the start of `s` (quotes doubled inside, no E prefix): its content, and
// `s` moved past it.
std::optional<std::string> string_literal(std::string_view& s) { return sql::read_quoted(s, '\''); }

// The type without its modifier, in the catalogue's spelling; bpchar is character.
std::string base_type(std::string_view type) {
    std::string canonical = pg_type_identity(type);
    std::string out;
    int depth = 0;
    for (char c : canonical) {
        if (c == '(') ++depth;
        if (depth == 0) out += c;
        if (c == ')') --depth;
    }
    if (out.starts_with("bpchar")) out.replace(0, 6, "character");
    return out;
}

bool is_string_type(std::string_view base) {
    return base == "text" || base == "character varying" || base == "character";
}

bool is_number_type(std::string_view base) {
    return base == "smallint" || base == "integer" || base == "bigint" || base == "numeric" || base == "real" ||
           base == "double precision";
}

// The literal a default text amounts to, or none when it is not one.
std::optional<std::string> literal_value(std::string_view text, std::string_view column_type) {
    std::string_view s = unwrap(text);
    if (is_number(s)) return std::string(s.starts_with('+') ? s.substr(1) : s);
    auto content = string_literal(s);
    if (!content) return std::nullopt;
    s = text::trim_ascii_space(s);
    if (s.empty()) return content;
    if (!s.starts_with("::")) return std::nullopt;
    const std::string cast = base_type(text::trim_ascii_space(s.substr(2)));
    const std::string column = base_type(column_type);
    if (cast == column) return content;
    if (is_string_type(cast) && is_string_type(column)) return content;
    if (is_number_type(cast) && is_number(*content)) return content;
    return std::nullopt;
}

// The parts of a qualified name as the catalogue resolves it: quoted parts as written, others
// folded to lower case; none for text that is not one.
std::optional<std::vector<std::string>> name_parts(std::string_view s) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (true) {
        std::string part;
        if (i < s.size() && s[i] == '"') {
            for (++i;; ++i) {
                if (i >= s.size()) return std::nullopt;
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        part += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += s[i];
            }
        } else {
            while (i < s.size() && s[i] != '.') {
                const char c = s[i++];
                part += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
        }
        if (part.empty()) return std::nullopt;
        parts.push_back(std::move(part));
        if (i == s.size()) return parts;
        if (s[i] != '.') return std::nullopt;
        ++i;
    }
}

// The sequence a nextval('...') default draws from, as (schema, name); the catalogue leaves out
// a schema on the search path, which for the schemas a schema's sequences live in is public.
std::optional<std::pair<std::string, std::string>> sequence_of(std::string_view text) {
    std::string_view s = unwrap(text);
    constexpr std::string_view kCall = "nextval(";
    if (!s.starts_with(kCall) || !s.ends_with(')')) return std::nullopt;
    s = text::trim_ascii_space(s.substr(kCall.size(), s.size() - kCall.size() - 1));
    auto literal = string_literal(s);
    if (!literal) return std::nullopt;
    s = text::trim_ascii_space(s);
    if (!s.empty() && s != "::regclass") return std::nullopt;
    auto parts = name_parts(*literal);
    if (!parts || parts->size() > 2) return std::nullopt;
    if (parts->size() == 1) return std::pair(std::string("public"), std::move((*parts)[0]));
    return std::pair(std::move((*parts)[0]), std::move((*parts)[1]));
}

}  // namespace

bool same_default(std::string_view target, std::string_view current, std::string_view column_type) {
    if (target == current) return true;
    if (const auto sequence = sequence_of(target)) return sequence == sequence_of(current);
    // One literal is the same only under a cast to the column's own type; an expression is the
    // same as the catalogue prints it back, casts and all ('-7'::integer % 2 for ((-7) % 2)).
    if (const auto a = literal_value(target, column_type)) return a == literal_value(current, column_type);
    return same_expression(target, current);
}

}  // namespace zorva::diff
