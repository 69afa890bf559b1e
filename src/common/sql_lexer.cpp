#include "common/sql_lexer.hpp"

#include <array>

#include "common/text/ascii.hpp"
#include "common/text/utf8.hpp"

namespace zorva::sql {
namespace {

constexpr auto npos = std::string_view::npos;

// The classes of a byte, as the server's scanner has them.
enum : std::uint8_t {
    kSpace = 1,         // space, tab, line feed, carriage return, form feed, vertical tab
    kWordStart = 2,     // letters, underscore, every byte from 0x80
    kWordChar = 4,      // those, digits and the dollar sign
    kTagChar = 8,       // a dollar-quote tag's: a word's but the dollar sign
    kOperator = 16,     // the characters an operator of several is made of
    kOddOperator = 32,  // those that let an operator end in + or -
    kSingle = 64,       // a token of one character whatever follows it
};
constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> out{};
    for (unsigned char c : std::string_view(" \t\n\r\f\v")) out[c] |= kSpace;
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
        if (letter) out[c] |= kWordStart | kWordChar | kTagChar;
        if (c >= '0' && c <= '9') out[c] |= kWordChar | kTagChar;
    }
    out[static_cast<unsigned char>('$')] |= kWordChar;
    for (unsigned char c : std::string_view("~!@#^&|`?+-*/%<>=")) out[c] |= kOperator;
    for (unsigned char c : std::string_view("~!@#^&|`?%")) out[c] |= kOddOperator;
    for (unsigned char c : std::string_view(",()[];{}")) out[c] |= kSingle;
    return out;
}();

bool has(char c, std::uint8_t cls) noexcept { return (kClasses[static_cast<unsigned char>(c)] & cls) != 0; }
bool newline(char c) noexcept { return c == '\n' || c == '\r'; }

// Where the body of a continued literal goes on after the quote at `quote` that closed one of
// its parts (`end` when, against what the lexer found, nothing continues it).
std::size_t resumed(std::string_view sql, std::size_t quote, std::size_t end) noexcept;

// The opening quote of the literal that continues the one closed just before `at`: white space
// holding a line break, where -- comments count as white space (block comments do not); npos
// when no literal continues it there.
std::size_t continuation_at(std::string_view sql, std::size_t at) noexcept {
    bool broke = false;
    while (at < sql.size()) {
        const char c = sql[at];
        if (has(c, kSpace)) {
            broke = broke || newline(c);
            ++at;
        } else if (c == '-' && at + 1 < sql.size() && sql[at + 1] == '-') {
            at = sql.find_first_of("\n\r", at + 2);
            if (at == npos) return npos;
        } else {
            break;
        }
    }
    return broke && at < sql.size() && sql[at] == '\'' ? at : npos;
}

// The end of a run of digits of `digit` from `at`, single underscores allowed between two
// digits; `at` itself when no digit stands there.
template <class Digit>
std::size_t digits_end(std::string_view sql, std::size_t at, Digit digit) noexcept {
    if (at >= sql.size() || !digit(sql[at])) return at;
    std::size_t i = at + 1;
    for (;;) {
        if (i < sql.size() && digit(sql[i])) {
            ++i;
        } else if (i + 1 < sql.size() && sql[i] == '_' && digit(sql[i + 1])) {
            i += 2;
        } else {
            return i;
        }
    }
}

bool decimal(char c) noexcept { return text::is_digit(c); }

std::size_t resumed(std::string_view sql, std::size_t quote, std::size_t end) noexcept {
    const std::size_t more = continuation_at(sql, quote + 1);
    return more == npos || more >= end ? end : more + 1;
}

}  // namespace

void SqlLexer::skip_blanks() noexcept {
    const std::size_t n = sql_.size();
    while (pos_ < n) {
        const char c = sql_[pos_];
        if (has(c, kSpace)) {
            ++pos_;
            continue;
        }
        if (c != '-' && c != '/') return;
        const char next = pos_ + 1 < n ? sql_[pos_ + 1] : '\0';
        if (c == '-' && next == '-') {
            pos_ = sql_.find_first_of("\n\r", pos_ + 2);
            if (pos_ == npos) pos_ = n;
        } else if (c == '/' && next == '*') {
            std::size_t depth = 1;
            pos_ += 2;
            while (pos_ < n && depth > 0) {
                if (sql_[pos_] == '/' && pos_ + 1 < n && sql_[pos_ + 1] == '*') {
                    ++depth;
                    pos_ += 2;
                } else if (sql_[pos_] == '*' && pos_ + 1 < n && sql_[pos_ + 1] == '/') {
                    --depth;
                    pos_ += 2;
                } else {
                    ++pos_;
                }
            }
            if (depth > 0) open_comment_ = true;
        } else {
            return;
        }
    }
}

// The closing quote of a section opened just before `from`; npos when it never closes. A quote
// doubled and a backslash with the byte after it (where `backslashes`) stand inside it, and set
// `altered`.
std::size_t SqlLexer::quoted_end(std::size_t from, char quote, bool backslashes, bool& altered) noexcept {
    // Byte by byte: most quoted names and literals are a few bytes long.
    const std::size_t n = sql_.size();
    for (std::size_t i = from; i < n; ++i) {
        const char c = sql_[i];
        if (c == quote) {
            if (i + 1 >= n || sql_[i + 1] != quote) return i;
            altered = true;
            ++i;
        } else if (backslashes && c == '\\') {
            altered = true;
            ++i;
        }
    }
    return npos;
}

std::size_t SqlLexer::continuation(std::size_t after_quote) const noexcept {
    return continuation_at(sql_, after_quote);
}

// A string literal whose body starts at `body`, continued as long as another literal follows
// after a line break.
void SqlLexer::string(Lexeme& t, std::size_t body) noexcept {
    const bool backslashes = t.form == Lexeme::Form::Escape;
    // A bit or hex string's digits hold no quote: one doubled closes it and opens another literal.
    const bool doubling = t.form != Lexeme::Form::Bit && t.form != Lexeme::Form::Hex;
    t.body_begin = body;
    for (;;) {
        bool altered = false;
        std::size_t close;
        if (doubling) {
            close = quoted_end(body, '\'', backslashes, altered);
        } else {
            close = sql_.find('\'', body);
        }
        if (altered) t.verbatim = false;
        if (close == npos) {
            t.unterminated = true;
            t.body_end = t.end = pos_ = sql_.size();
            return;
        }
        t.body_end = close;
        t.end = pos_ = close + 1;
        const std::size_t more = continuation(pos_);
        if (more == npos) return;
        t.verbatim = false;
        body = more + 1;
    }
}

// The UESCAPE 'c' clause that may follow U&"…" or U&'…': the clause becomes part of the token.
void SqlLexer::unicode_clause(Lexeme& t) noexcept {
    SqlLexer look = *this;
    const auto word = look.next();
    if (!word || !is_word(sql_, *word, "uescape")) {
        if (!t.verbatim || t.unterminated) return;
        // Nothing doubled or continued: the body is the text unless it holds an escape.
        if (t.body(sql_).find(t.escape) != npos) t.verbatim = false;
        return;
    }
    t.verbatim = false;
    const auto given = look.next();
    t.end = pos_ = look.pos_;
    open_comment_ = look.open_comment_;
    const bool simple = given && ((given->kind == Lexeme::Kind::String &&
                                   (given->form == Lexeme::Form::Plain || given->form == Lexeme::Form::Escape)) ||
                                  given->kind == Lexeme::Kind::DollarString);
    if (!simple) {
        // The server asks for a simple string literal there; what stands there is not taken.
        if (given) t.end = pos_ = given->begin;
        t.malformed = true;
        return;
    }
    try {
        std::string scratch;
        const auto escape = lexeme_text(sql_, *given, scratch);
        const bool refused = !escape || escape->size() != 1 || text::hex_value(escape->front()) >= 0 ||
                             escape->front() == '+' || escape->front() == '\'' || escape->front() == '"' ||
                             has(escape->front(), kSpace);
        if (refused) {
            t.malformed = true;
        } else {
            t.escape = escape->front();
        }
    } catch (...) {
        t.malformed = true;
    }
}

void SqlLexer::number(Lexeme& t) noexcept {
    const std::size_t n = sql_.size();
    std::size_t i = pos_;
    const char radix = i + 1 < n && sql_[i] == '0' ? static_cast<char>(sql_[i + 1] | 0x20) : '\0';
    if (radix == 'x' || radix == 'o' || radix == 'b') {
        std::size_t from = i + 2;
        if (from < n && sql_[from] == '_') ++from;
        const auto in_base = [radix](char c) {
            if (radix == 'x') return text::hex_value(c) >= 0;
            return c >= '0' && c <= (radix == 'o' ? '7' : '1');
        };
        // The digits after the prefix, the first of them perhaps after an underscore.
        const std::size_t end = from < n && in_base(sql_[from]) ? digits_end(sql_, from, in_base) : from;
        if (end == from) t.malformed = true;
        i = end;
    } else {
        i = digits_end(sql_, i, decimal);
        // A point that is not the first of "..", and the digits after it.
        if (i < n && sql_[i] == '.' && !(i + 1 < n && sql_[i + 1] == '.')) i = digits_end(sql_, i + 1, decimal);
        if (i < n && (sql_[i] == 'e' || sql_[i] == 'E')) {
            std::size_t e = i + 1;
            if (e < n && (sql_[e] == '+' || sql_[e] == '-')) ++e;
            if (e < n && text::is_digit(sql_[e])) {
                i = digits_end(sql_, e, decimal);
            } else if (e > i + 1) {
                // "1e+" with no digit: refused.
                t.malformed = true;
                i = e;
            }
            // "1e" alone is junk: the word after the number, below.
        }
    }
    // A word right after a number is junk the server refuses; it is part of the token here.
    if (i < n && has(sql_[i], kWordStart)) {
        t.malformed = true;
        while (i < n && has(sql_[i], kWordChar)) ++i;
    }
    t.kind = Lexeme::Kind::Number;
    t.end = t.body_end = pos_ = i;
}

void SqlLexer::operator_run(Lexeme& t) noexcept {
    const std::size_t n = sql_.size();
    std::size_t end = pos_ + 1;
    while (end < n && has(sql_[end], kOperator)) {
        // A comment starts inside the run: the operator ends before it.
        if ((sql_[end] == '-' && end + 1 < n && sql_[end + 1] == '-') ||
            (sql_[end] == '/' && end + 1 < n && sql_[end + 1] == '*')) {
            break;
        }
        ++end;
    }
    // An operator of several characters ends in + or - only when it holds one of the
    // characters no operator of the standard has: "=-" is two operators, "?-" one.
    std::size_t length = end - pos_;
    if (length > 1 && (sql_[pos_ + length - 1] == '+' || sql_[pos_ + length - 1] == '-')) {
        bool odd = false;
        for (std::size_t k = pos_; k + 1 < pos_ + length; ++k) odd = odd || has(sql_[k], kOddOperator);
        if (!odd) {
            while (length > 1 && (sql_[pos_ + length - 1] == '+' || sql_[pos_ + length - 1] == '-')) --length;
        }
    }
    t.end = t.body_end = pos_ = pos_ + length;
}

void SqlLexer::quoted_name(Lexeme& t, std::size_t body) noexcept {
    t.kind = Lexeme::Kind::QuotedName;
    t.body_begin = body;
    bool altered = false;
    const std::size_t close = quoted_end(body, '"', false, altered);
    t.verbatim = !altered;
    if (close == npos) {
        t.unterminated = true;
        t.body_end = t.end = pos_ = sql_.size();
        return;
    }
    if (close == body) t.malformed = true;
    t.body_end = close;
    t.end = pos_ = close + 1;
}

// A literal a letter opens (E'…', B'…', X'…', U&'…', U&"…"), the letter at pos_; false where the
// letter opens none.
bool SqlLexer::prefixed(Lexeme& t) noexcept {
    const std::size_t n = sql_.size();
    const char lower = static_cast<char>(sql_[pos_] | 0x20);
    const char next = sql_[pos_ + 1];
    if (next == '\'' && (lower == 'e' || lower == 'b' || lower == 'x')) {
        t.kind = Lexeme::Kind::String;
        t.form = lower == 'e' ? Lexeme::Form::Escape : lower == 'b' ? Lexeme::Form::Bit : Lexeme::Form::Hex;
        string(t, pos_ + 2);
        return true;
    }
    if (lower != 'u' || next != '&' || pos_ + 2 >= n || (sql_[pos_ + 2] != '\'' && sql_[pos_ + 2] != '"')) return false;
    t.form = Lexeme::Form::Unicode;
    if (sql_[pos_ + 2] == '\'') {
        t.kind = Lexeme::Kind::String;
        // Refused with standard strings off, where a backslash would escape the quote.
        if (!options_.standard_conforming_strings) t.malformed = true;
        string(t, pos_ + 3);
    } else {
        quoted_name(t, pos_ + 3);
    }
    if (!t.unterminated) unicode_clause(t);
    return true;
}

std::optional<Lexeme> SqlLexer::next() noexcept {
    skip_blanks();
    const std::size_t n = sql_.size();
    if (pos_ >= n) return std::nullopt;
    Lexeme t;
    t.begin = t.body_begin = pos_;
    const char c = sql_[pos_];
    if (has(c, kSingle)) {
        t.end = t.body_end = ++pos_;
        return t;
    }
    if (c == '"') {
        quoted_name(t, pos_ + 1);
        return t;
    }
    const char next = pos_ + 1 < n ? sql_[pos_ + 1] : '\0';
    if (has(c, kWordStart)) {
        if ((next == '\'' || next == '&') && prefixed(t)) return t;
        std::size_t end = pos_ + 1;
        while (end < n && has(sql_[end], kWordChar)) ++end;
        t.kind = Lexeme::Kind::Word;
        t.end = t.body_end = pos_ = end;
        return t;
    }
    if (c == '\'') {
        t.kind = Lexeme::Kind::String;
        t.form = options_.standard_conforming_strings ? Lexeme::Form::Plain : Lexeme::Form::Escape;
        string(t, pos_ + 1);
        return t;
    }
    if (c == '$') {
        if (text::is_digit(next)) {
            std::size_t end = pos_ + 1;
            while (end < n && text::is_digit(sql_[end])) ++end;
            t.kind = Lexeme::Kind::Parameter;
            if (end < n && has(sql_[end], kWordStart)) {
                t.malformed = true;
                while (end < n && has(sql_[end], kWordChar)) ++end;
            }
            t.end = t.body_end = pos_ = end;
            return t;
        }
        std::size_t tag_end = pos_ + 1;
        if (next != '$') {
            if (!has(next, kWordStart)) tag_end = npos;
            while (tag_end != npos && tag_end < n && has(sql_[tag_end], kTagChar)) ++tag_end;
            if (tag_end != npos && (tag_end >= n || sql_[tag_end] != '$')) tag_end = npos;
        }
        if (tag_end != npos) {
            const std::string_view tag = sql_.substr(pos_, tag_end + 1 - pos_);
            t.kind = Lexeme::Kind::DollarString;
            t.body_begin = pos_ + tag.size();
            const std::size_t close = sql_.find(tag, t.body_begin);
            if (close == npos) {
                t.unterminated = true;
                t.body_end = t.end = pos_ = n;
            } else {
                t.body_end = close;
                t.end = pos_ = close + tag.size();
            }
            return t;
        }
        // A dollar sign that opens nothing is a character of its own.
        t.end = t.body_end = ++pos_;
        return t;
    }
    if (text::is_digit(c) || (c == '.' && text::is_digit(next))) {
        number(t);
        return t;
    }
    if ((c == ':' && (next == ':' || next == '=')) || (c == '.' && next == '.')) {
        t.end = t.body_end = pos_ += 2;
        return t;
    }
    if (has(c, kOperator)) {
        operator_run(t);
        return t;
    }
    t.end = t.body_end = ++pos_;
    return t;
}

bool is_word(std::string_view sql, const Lexeme& t, std::string_view lower) noexcept {
    if (t.kind != Lexeme::Kind::Word || t.end - t.begin != lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        char c = sql[t.begin + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool StatementEnds::ends(std::string_view sql, const Lexeme& t) noexcept {
    if (t.kind == Lexeme::Kind::Word) {
        if (words_ == 0) opening_.fill('\0');
        if (words_ < opening_.size()) {
            for (std::string_view w : {"create", "or", "replace", "function", "procedure"}) {
                if (is_word(sql, t, w)) opening_[words_] = w.front();
            }
        }
        ++words_;
        const bool routine = opening_[0] == 'c' &&
                             (opening_[1] == 'f' || opening_[1] == 'p' ||
                              (opening_[1] == 'o' && opening_[2] == 'r' && (opening_[3] == 'f' || opening_[3] == 'p')));
        if (routine && parentheses_ == 0) {
            if (is_word(sql, t, "begin")) {
                ++blocks_;
            } else if (is_word(sql, t, "case")) {
                // A CASE ends with END too; outside a body no END is counted.
                if (blocks_ > 0) ++blocks_;
            } else if (is_word(sql, t, "end") && blocks_ > 0) {
                --blocks_;
            }
        }
        return false;
    }
    if (is_symbol(sql, t, "(")) {
        ++parentheses_;
    } else if (is_symbol(sql, t, ")")) {
        if (parentheses_ > 0) --parentheses_;
    } else if (is_symbol(sql, t, ";") && parentheses_ == 0 && blocks_ == 0) {
        words_ = 0;
        return true;
    }
    return false;
}

namespace {

// Appends the text of one E'…' body from `i` to `end` (continued literals included); false where
// the server refuses it.
bool decode_escapes(std::string_view sql, std::size_t i, std::size_t end, std::string& out) {
    bool verify = false;  // a byte an escape wrote may have broken the UTF-8
    char32_t high = 0;    // the first half of a surrogate pair, waiting for its second
    const auto hex_run = [&](std::size_t at, std::size_t most) {
        std::size_t k = at;
        while (k < end && k - at < most && text::hex_value(sql[k]) >= 0) ++k;
        return k - at;
    };
    while (i < end) {
        const char c = sql[i];
        if (c == '\'') {
            if (i + 1 < end && sql[i + 1] == '\'') {
                if (high != 0) return false;
                out += '\'';
                i += 2;
            } else {
                i = resumed(sql, i, end);
            }
            continue;
        }
        if (c != '\\' || i + 1 >= end) {
            if (high != 0) return false;
            out += c;
            ++i;
            continue;
        }
        const char e = sql[i + 1];
        if (e == 'u' || e == 'U') {
            const std::size_t digits = e == 'u' ? 4 : 8;
            if (hex_run(i + 2, digits) != digits) return false;
            char32_t code = 0;
            for (std::size_t k = i + 2; k < i + 2 + digits; ++k) code = code * 16 + text::hex_value(sql[k]);
            i += 2 + digits;
            if (high != 0) {
                if (!text::is_trailing_surrogate(code)) return false;
                text::append_utf8(out, text::from_surrogates(high, code));
                high = 0;
            } else if (text::is_leading_surrogate(code)) {
                high = code;
            } else if (text::is_trailing_surrogate(code) || code == 0 || code > 0x10FFFF) {
                return false;
            } else {
                text::append_utf8(out, code);
            }
            continue;
        }
        if (high != 0) return false;
        if (e >= '0' && e <= '7') {
            unsigned value = 0;
            std::size_t k = i + 1;
            for (; k < end && k < i + 4 && sql[k] >= '0' && sql[k] <= '7'; ++k) value = value * 8 + (sql[k] - '0');
            out += static_cast<char>(static_cast<unsigned char>(value));
            verify = verify || value == 0 || (value & 0x80) != 0;
            i = k;
        } else if (e == 'x' && hex_run(i + 2, 2) > 0) {
            const std::size_t digits = hex_run(i + 2, 2);
            unsigned value = 0;
            for (std::size_t k = i + 2; k < i + 2 + digits; ++k) value = value * 16 + text::hex_value(sql[k]);
            out += static_cast<char>(value);
            verify = verify || value == 0 || (value & 0x80) != 0;
            i += 2 + digits;
        } else {
            switch (e) {
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'v': out += '\v'; break;
                default:
                    out += e;
                    verify = verify || e == '\0' || (static_cast<unsigned char>(e) & 0x80) != 0;
            }
            i += 2;
        }
    }
    if (high != 0) return false;
    return !verify || (text::is_utf8(out) && out.find('\0') == npos);
}

// Appends the text between `i` and `end` with doubled quotes undone (where `doubling`) and the
// parts of a continued literal joined.
void undo_quotes(std::string_view sql, std::size_t i, std::size_t end, char quote, bool doubling, std::string& out) {
    while (i < end) {
        const std::size_t q = sql.find(quote, i);
        if (q == npos || q >= end) {
            out.append(sql.substr(i, end - i));
            return;
        }
        out.append(sql.substr(i, q - i));
        if (doubling && q + 1 < end && sql[q + 1] == quote) {
            out += quote;
            i = q + 2;
        } else {
            i = resumed(sql, q, end);
        }
    }
}

}  // namespace

std::optional<std::string_view> lexeme_text(std::string_view sql, const Lexeme& t, std::string& scratch) {
    using K = Lexeme::Kind;
    using F = Lexeme::Form;
    if (t.kind != K::String && t.kind != K::QuotedName && t.kind != K::DollarString) return std::nullopt;
    if (t.malformed) return std::nullopt;
    if (t.verbatim) return t.body(sql);
    scratch.clear();
    if (t.kind == K::String && t.form == F::Escape) {
        if (!decode_escapes(sql, t.body_begin, t.body_end, scratch)) return std::nullopt;
        return std::string_view(scratch);
    }
    const char quote = t.kind == K::QuotedName ? '"' : '\'';
    undo_quotes(sql, t.body_begin, t.body_end, quote, t.form != F::Bit && t.form != F::Hex, scratch);
    if (t.form == F::Unicode) {
        auto decoded = decode_unicode_escapes(scratch, t.escape);
        if (!decoded) return std::nullopt;
        scratch = std::move(*decoded);
    }
    return std::string_view(scratch);
}

bool names_quoted(std::string_view sql, std::string_view name) {
    // Nothing to lex where the name is not even spelled.
    if (sql.find(name) == npos) return false;
    SqlLexer lexer(sql);
    std::string scratch;
    while (const auto t = lexer.next()) {
        if (t->kind == Lexeme::Kind::QuotedName && lexeme_text(sql, *t, scratch) == name) return true;
    }
    return false;
}

namespace {

// The parameters a text reads where it holds no backslash, comment or dollar quote and every dollar
// sign is one before a digit, the form of most of the writer's statements: there a literal or a
// quoted name runs to its closing quote (one doubled stands inside it), and a dollar sign outside
// them is a parameter unless it carries on a word or a number. None where the text takes the
// lexer's full reading.
std::optional<std::vector<bool>> parameters_of_plain_text(std::string_view sql, std::size_t count) {
    if (sql.find('\\') != npos || sql.find("--") != npos || sql.find("/*") != npos) return std::nullopt;
    std::vector<bool> read(count, false);
    constexpr std::string_view kStops = "'\"$";
    for (std::size_t at = sql.find_first_of(kStops); at != npos; at = sql.find_first_of(kStops, at)) {
        const char c = sql[at];
        if (c != '$') {
            for (std::size_t i = at + 1;;) {
                const std::size_t q = sql.find(c, i);
                if (q == npos) return read;  // never closed: the rest stands inside it
                if (q + 1 < sql.size() && sql[q + 1] == c) {
                    i = q + 2;
                    continue;
                }
                at = q + 1;
                break;
            }
            continue;
        }
        if (at + 1 >= sql.size() || !text::is_digit(sql[at + 1])) return std::nullopt;
        if (at > 0 && has(sql[at - 1], kWordChar)) return std::nullopt;
        std::size_t end = at + 1;
        std::size_t n = 0;
        for (; end < sql.size() && text::is_digit(sql[end]); ++end) {
            if (n <= count) n = n * 10 + static_cast<std::size_t>(sql[end] - '0');
        }
        if (end < sql.size() && has(sql[end], kWordStart)) return std::nullopt;
        if (n >= 1 && n <= count) read[n - 1] = true;
        at = end;
    }
    return read;
}

}  // namespace

std::vector<bool> parameters_read(std::string_view sql, std::size_t count) {
    if (auto plain = parameters_of_plain_text(sql, count)) return std::move(*plain);
    std::vector<bool> read(count, false);
    SqlLexer lexer(sql);
    while (const auto t = lexer.next()) {
        if (const std::size_t n = parameter_number(sql, *t, count); n != 0) read[n - 1] = true;
    }
    return read;
}

std::size_t parameter_number(std::string_view sql, const Lexeme& t, std::size_t limit) noexcept {
    if (t.kind != Lexeme::Kind::Parameter || t.malformed) return 0;
    std::size_t n = 0;
    for (std::size_t i = t.begin + 1; i < t.end; ++i) {
        n = n * 10 + static_cast<std::size_t>(sql[i] - '0');
        if (n > limit) return 0;
    }
    return n;
}

std::optional<std::string> decode_unicode_escapes(std::string_view text, char escape) {
    // The code point written by `digits` hexadecimal digits at `at`, or none.
    const auto hex = [&text](std::size_t at, std::size_t digits) -> std::optional<char32_t> {
        if (text.size() < at + digits) return std::nullopt;
        char32_t code = 0;
        for (std::size_t k = at; k < at + digits; ++k) {
            const int v = text::hex_value(static_cast<unsigned char>(text[k]));
            if (v < 0) return std::nullopt;
            code = code * 16 + static_cast<char32_t>(v);
        }
        return code;
    };
    std::string out;
    out.reserve(text.size());
    char32_t high = 0;  // the first half of a surrogate pair, waiting for its second
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != escape) {
            if (high != 0) return std::nullopt;
            out += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == escape) {
            if (high != 0) return std::nullopt;
            out += escape;
            i += 2;
            continue;
        }
        std::optional<char32_t> code;
        if (i + 1 < text.size() && text[i + 1] == '+') {
            code = hex(i + 2, 6);
            i += 8;
        } else {
            code = hex(i + 1, 4);
            i += 5;
        }
        if (!code || *code == 0 || *code > 0x10FFFF) return std::nullopt;
        const bool second = text::is_trailing_surrogate(*code);
        if ((high != 0) != second) return std::nullopt;
        if (second) {
            text::append_utf8(out, text::from_surrogates(high, *code));
            high = 0;
        } else if (text::is_leading_surrogate(*code)) {
            high = *code;
        } else {
            text::append_utf8(out, *code);
        }
    }
    if (high != 0) return std::nullopt;
    return out;
}

}  // namespace zorva::sql
