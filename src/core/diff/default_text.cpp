#include "core/diff/default_text.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/sql_lexer.hpp"
#include "common/text/ascii.hpp"
#include "core/diff/column_diff.hpp"
#include "core/diff/expression_form.hpp"
#include "core/diff/sql_constants.hpp"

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

// A text's tokens as the server reads them, with the parentheses around the whole removed (the
// catalogue puts them around a negative number); none for text that does not tokenize.
struct DefaultTokens {
    std::string_view sql;
    std::vector<sql::Lexeme> list;

    bool symbol(std::size_t i, std::string_view s) const { return i < list.size() && sql::is_symbol(sql, list[i], s); }
    // The text from the token at `i` to the last token's end.
    std::string_view rest(std::size_t i) const {
        return i < list.size() ? sql.substr(list[i].begin, list.back().end - list[i].begin) : std::string_view();
    }
};

std::optional<DefaultTokens> tokens_of(std::string_view text) {
    DefaultTokens out{text, {}};
    sql::SqlLexer lexer(text);
    while (const auto t = lexer.next()) {
        if (t->unterminated || t->malformed) return std::nullopt;
        out.list.push_back(*t);
    }
    if (lexer.comment_unterminated()) return std::nullopt;
    auto& list = out.list;
    while (list.size() >= 2 && out.symbol(0, "(") && out.symbol(list.size() - 1, ")")) {
        int depth = 0;
        bool whole = true;
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            if (out.symbol(i, "(")) ++depth;
            if (out.symbol(i, ")") && --depth == 0) {
                whole = false;
                break;
            }
        }
        if (!whole) break;
        list.pop_back();
        list.erase(list.begin());
    }
    return out;
}

// The content of a string literal, plain or in the escape form (E'…'): the export writes a text
// holding a backslash in the one, and the catalogue prints it back in the other.
std::optional<std::string> string_literal(const DefaultTokens& t, std::size_t i) {
    if (i >= t.list.size() || !t.list[i].is(sql::Lexeme::Kind::String)) return std::nullopt;
    if (t.list[i].form != sql::Lexeme::Form::Plain && t.list[i].form != sql::Lexeme::Form::Escape) {
        return std::nullopt;
    }
    std::string scratch;
    const auto text = sql::lexeme_text(t.sql, t.list[i], scratch);
    if (!text) return std::nullopt;
    return std::string(*text);
}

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

// A decimal number, or a sign written right before one: its text without a plus sign.
std::optional<std::string> number_value(const DefaultTokens& t) {
    const auto& list = t.list;
    std::size_t at = 0;
    if (list.size() == 2 && (t.symbol(0, "-") || t.symbol(0, "+")) && list[0].end == list[1].begin) at = 1;
    if (list.size() != at + 1 || !list[at].is(sql::Lexeme::Kind::Number)) return std::nullopt;
    const std::string_view number = list[at].text(t.sql);
    if (!is_number(number)) return std::nullopt;
    // The value as the server types and prints it: -0 is the integer 0, 1.50e1 the numeric 15.0.
    const std::string written = t.symbol(0, "-") ? "-" + std::string(number) : std::string(number);
    if (number.find_first_of(".eE") == std::string_view::npos) {
        if (const auto integer = read_sql_integer(written)) return std::to_string(*integer);
    }
    return numeric_value_text(written);
}

// The literal a default text amounts to, or none when it is not one.
std::optional<std::string> literal_value(std::string_view text, std::string_view column_type) {
    const auto t = tokens_of(text);
    if (!t) return std::nullopt;
    if (auto number = number_value(*t)) return number;
    auto content = string_literal(*t, 0);
    if (!content) return std::nullopt;
    if (t->list.size() == 1) return content;
    if (!t->symbol(1, "::") || t->list.size() < 3) return std::nullopt;
    const std::string cast = base_type(text::trim_ascii_space(t->rest(2)));
    const std::string column = base_type(column_type);
    // A number cast to a number type is the value that type reads ('-0'::integer is 0, while
    // '-0'::double precision keeps its sign).
    if (is_number_type(cast) && is_number(*content)) return constant_value_text(cast, *content);
    if (cast == column) return content;
    if (is_string_type(cast) && is_string_type(column)) return content;
    return std::nullopt;
}

// The parts of a qualified name as the catalogue resolves it: quoted parts as the server decodes
// them, others folded to lower case; none for text that is not one.
std::optional<std::vector<std::string>> name_parts(std::string_view s) {
    std::vector<std::string> parts;
    sql::SqlLexer lexer(s);
    std::string scratch;
    for (auto t = lexer.next(); t; t = lexer.next()) {
        if (t->is(sql::Lexeme::Kind::QuotedName)) {
            const auto name = sql::lexeme_text(s, *t, scratch);
            if (!name) return std::nullopt;
            parts.emplace_back(*name);
        } else if (t->is(sql::Lexeme::Kind::Word)) {
            std::string part(t->text(s));
            for (char& c : part) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            parts.push_back(std::move(part));
        } else {
            return std::nullopt;
        }
        t = lexer.next();
        if (!t) break;
        if (!sql::is_symbol(s, *t, ".")) return std::nullopt;
    }
    if (parts.empty() || lexer.comment_unterminated()) return std::nullopt;
    return parts;
}

// The sequence a nextval('...') default draws from, as (schema, name); the catalogue leaves out
// a schema on the search path, which for the schemas a schema's sequences live in is public.
std::optional<std::pair<std::string, std::string>> sequence_of(std::string_view text) {
    const auto t = tokens_of(text);
    if (!t || t->list.size() < 4 || !sql::is_word(t->sql, t->list[0], "nextval") || !t->symbol(1, "(")) {
        return std::nullopt;
    }
    const auto literal = string_literal(*t, 2);
    if (!literal) return std::nullopt;
    // ('…') or ('…'::regclass)
    const bool regclass = t->list.size() == 6 && t->symbol(3, "::") && sql::is_word(t->sql, t->list[4], "regclass");
    if (!t->symbol(t->list.size() - 1, ")") || (t->list.size() != 4 && !regclass)) return std::nullopt;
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
