#include "core/diff/sql_tokens.hpp"

#include "common/sql_quote.hpp"
#include "common/text/ascii.hpp"

namespace zorva::diff {
namespace {

constexpr auto npos = std::string_view::npos;

// Letters, the underscore and every byte of a multi-byte character start a word; digits and
// the dollar sign carry one on.
bool starts_word(unsigned char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool in_word(unsigned char c) noexcept { return starts_word(c) || text::is_digit(c) || c == '$'; }

bool is_operator_char(char c) noexcept {
    return std::string_view("+-*/<>=~!@#%^&|`?:").find(c) != npos;
}

// The end of the string constant whose opening quote is at `at`, past its closing quote; npos
// when it never closes. With `backslashes` (an E'' constant) a backslash escapes what follows.
std::size_t string_end(std::string_view sql, std::size_t at, bool backslashes) noexcept {
    for (std::size_t i = at + 1; i < sql.size(); ++i) {
        if (backslashes && sql[i] == '\\') {
            ++i;
        } else if (sql[i] == '\'') {
            if (i + 1 < sql.size() && sql[i + 1] == '\'') {
                ++i;
            } else {
                return i + 1;
            }
        }
    }
    return npos;
}

// The end of the comment that opens at `at` ("--" or a nested "/*"), npos for an unclosed block.
std::size_t comment_end(std::string_view sql, std::size_t at) noexcept {
    if (sql[at] == '-') {
        const std::size_t lf = sql.find('\n', at);
        return lf == npos ? sql.size() : lf + 1;
    }
    std::size_t depth = 0;
    for (std::size_t i = at; i + 1 < sql.size(); ++i) {
        if (sql[i] == '/' && sql[i + 1] == '*') {
            ++depth;
            ++i;
        } else if (sql[i] == '*' && sql[i + 1] == '/') {
            ++i;
            if (--depth == 0) return i + 1;
        }
    }
    return npos;
}

// The end of the number that starts at `at`: digits, points and an exponent with its sign.
std::size_t number_end(std::string_view sql, std::size_t at) noexcept {
    std::size_t end = at + 1;
    for (; end < sql.size(); ++end) {
        const char c = sql[end];
        const bool exponent_sign = (c == '+' || c == '-') && (sql[end - 1] == 'e' || sql[end - 1] == 'E');
        if (!text::is_digit(c) && c != '.' && c != 'e' && c != 'E' && !exponent_sign) break;
    }
    return end;
}

// The end of the run of operator characters that starts at `at`, which a comment ends.
std::size_t operator_end(std::string_view sql, std::size_t at) noexcept {
    std::size_t end = at + 1;
    for (; end < sql.size() && is_operator_char(sql[end]); ++end) {
        const char next = end + 1 < sql.size() ? sql[end + 1] : '\0';
        if ((sql[end] == '-' && next == '-') || (sql[end] == '/' && next == '*')) break;
    }
    return end;
}

}  // namespace

std::optional<std::vector<SqlToken>> sql_tokens(std::string_view sql) {
    std::vector<SqlToken> out;
    std::size_t i = 0;
    const auto push = [&](SqlToken::Kind kind, std::string text, std::size_t end) {
        out.push_back(SqlToken{kind, std::move(text), i, end});
        i = end;
    };
    while (i < sql.size()) {
        const char c = sql[i];
        const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
        if (text::is_ascii_space(c)) {
            ++i;
        } else if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
            const std::size_t end = comment_end(sql, i);
            if (end == npos) return std::nullopt;
            i = end;
        } else if (c == '"') {
            std::string_view rest = sql.substr(i);
            auto name = sql::read_quoted(rest, '"');
            if (!name) return std::nullopt;
            push(SqlToken::Kind::QuotedName, std::move(*name), sql.size() - rest.size());
        } else if (c == '\'') {
            const std::size_t end = string_end(sql, i, false);
            if (end == npos) return std::nullopt;
            push(SqlToken::Kind::Literal, std::string(sql.substr(i, end - i)), end);
        } else if ((c == 'e' || c == 'E') && next == '\'') {
            const std::size_t end = string_end(sql, i + 1, true);
            if (end == npos) return std::nullopt;
            push(SqlToken::Kind::Literal, std::string(sql.substr(i, end - i)), end);
        } else if (c == '$') {
            const std::size_t tag = sql::dollar_tag_length(sql, i);
            if (tag == 0) {
                std::size_t end = i + 1;
                while (end < sql.size() && text::is_digit(sql[end])) ++end;
                push(SqlToken::Kind::Literal, std::string(sql.substr(i, end - i)), end);
                continue;
            }
            const std::size_t close = sql.find(sql.substr(i, tag), i + tag);
            if (close == npos) return std::nullopt;
            push(SqlToken::Kind::DollarBody, std::string(sql.substr(i + tag, close - i - tag)), close + tag);
        } else if (starts_word(static_cast<unsigned char>(c))) {
            std::size_t end = i + 1;
            while (end < sql.size() && in_word(static_cast<unsigned char>(sql[end]))) ++end;
            std::string word(sql.substr(i, end - i));
            for (char& w : word) {
                if (w >= 'A' && w <= 'Z') w = static_cast<char>(w - 'A' + 'a');
            }
            push(SqlToken::Kind::Name, std::move(word), end);
        } else if (text::is_digit(c) || (c == '.' && text::is_digit(next))) {
            const std::size_t end = number_end(sql, i);
            push(SqlToken::Kind::Literal, std::string(sql.substr(i, end - i)), end);
        } else if (is_operator_char(c)) {
            const std::size_t end = operator_end(sql, i);
            push(SqlToken::Kind::Symbol, std::string(sql.substr(i, end - i)), end);
        } else {
            push(SqlToken::Kind::Symbol, std::string(1, c), i + 1);
        }
    }
    return out;
}

}  // namespace zorva::diff
