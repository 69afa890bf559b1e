/*
 * Turns Vexl text into spanned tokens in a single forward pass. tokenize() skips trivia, notes
 * where the token starts, chooses a lexing method from the first byte or two and appends the
 * result, until the text ends or the first error stops it. The methods share one cursor, pos_ with
 * line_ and column_, and each successful one leaves it just past its token. Columns count bytes,
 * not characters. Unterminated literals are reported at their start, and malformed UTF-8 at the
 * offending character.
 */
#include "core/parse/lexer.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "common/text/ascii.hpp"
#include "common/text/utf8.hpp"

namespace zorva::parse {
namespace {

constexpr std::string_view kInvalidUtf8 = "invalid UTF-8 byte sequence";

using text::is_digit;
constexpr bool is_alpha(unsigned char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// ASCII only: a byte of 0x80 or above ends a bare name, so a name with other letters has to be
// written in backticks.
constexpr bool is_name_byte(unsigned char c) noexcept { return is_alpha(c) || is_digit(c) || c == '_'; }
constexpr bool is_hex(unsigned char c) noexcept {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Decides in tokenize() whether a token's source text is kept: "12" and "1e5" pass, "1.5" and
// "1e+5" do not.
bool all_name_bytes(std::string_view s) noexcept {
    for (unsigned char c : s)
        if (!is_name_byte(c)) return false;
    return true;
}

// The spelling must be lower case, because equals_keyword folds only the name it is given.
struct KeywordEntry {
    std::string_view spelling;
    TokenKind kind;
};

// Keywords grouped by length (2..9; there are none of 7), so a name is compared
// only with the keywords it could be.
constexpr KeywordEntry kLen2[] = {{"by", TokenKind::By}, {"in", TokenKind::In}, {"or", TokenKind::Or},
                                  {"if", TokenKind::If}, {"is", TokenKind::Is}};
constexpr KeywordEntry kLen3[] = {{"asc", TokenKind::Asc}, {"for", TokenKind::For}, {"not", TokenKind::Not},
                                  {"and", TokenKind::And}, {"set", TokenKind::Set}};
constexpr KeywordEntry kLen4[] = {{"desc", TokenKind::Desc}, {"last", TokenKind::Last}, {"with", TokenKind::With},
                                  {"then", TokenKind::Then}, {"else", TokenKind::Else}, {"like", TokenKind::Like},
                                  {"true", TokenKind::True}};
constexpr KeywordEntry kLen5[] = {{"order", TokenKind::Order}, {"first", TokenKind::First},
                                  {"limit", TokenKind::Limit}, {"union", TokenKind::Union},
                                  {"ilike", TokenKind::Ilike}, {"false", TokenKind::False},
                                  {"group", TokenKind::Group}, {"using", TokenKind::Using}};
constexpr KeywordEntry kLen6[] = {{"select", TokenKind::Select}, {"insert", TokenKind::Insert},
                                  {"update", TokenKind::Update}, {"delete", TokenKind::Delete},
                                  {"filter", TokenKind::Filter}, {"offset", TokenKind::Offset},
                                  {"except", TokenKind::Except}, {"exists", TokenKind::Exists},
                                  {"unless", TokenKind::Unless}};
constexpr KeywordEntry kLen8[] = {{"distinct", TokenKind::Distinct}, {"optional", TokenKind::Optional},
                                  {"required", TokenKind::Required}, {"conflict", TokenKind::Conflict},
                                  {"detached", TokenKind::Detached}};
constexpr KeywordEntry kLen9[] = {{"intersect", TokenKind::Intersect}};

template <std::size_t N>
constexpr std::size_t count_of(const KeywordEntry (&)[N]) {
    return N;
}
// Adding a keyword to a table without raising kKeywordCount, or the reverse, stops the build. Only
// the total is checked, so an entry must also be put in the table for its own length.
static_assert(count_of(kLen2) + count_of(kLen3) + count_of(kLen4) + count_of(kLen5) + count_of(kLen6) +
                  count_of(kLen8) + count_of(kLen9) ==
              kKeywordCount);

// Compares ignoring ASCII case; the keyword is lower-case letters only, so
// folding bit 0x20 of the name's byte is exact (digits and "_" never match).
bool equals_keyword(std::string_view name, std::string_view keyword) noexcept {
    // Indexes the name by the keyword's length, so the two must be equally long; keyword_kind
    // ensures that by choosing the table by size. 'S' is 0x53, and 0x53 | 0x20 gives 0x73, which
    // is 's'.
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) | 0x20) != static_cast<unsigned char>(keyword[i])) return false;
    return true;
}

template <std::size_t N>
std::optional<TokenKind> find_in(const KeywordEntry (&table)[N], std::string_view name) noexcept {
    for (const auto& e : table)
        if (equals_keyword(name, e.spelling)) return e.kind;
    return std::nullopt;
}

// A length without a table yields nullopt, which lex_name turns into an ordinary identifier.
std::optional<TokenKind> keyword_kind(std::string_view name) noexcept {
    switch (name.size()) {
        case 2: return find_in(kLen2, name);
        case 3: return find_in(kLen3, name);
        case 4: return find_in(kLen4, name);
        case 5: return find_in(kLen5, name);
        case 6: return find_in(kLen6, name);
        case 8: return find_in(kLen8, name);
        case 9: return find_in(kLen9, name);
        default: return std::nullopt;
    }
}

// Parses a number text of the form digits [ "." digits ] [ ("e"|"E") [sign] digits* ]
// as a correctly rounded double; overflow gives infinity and underflow zero.
// Returns nullopt when an exponent has no digits.
std::optional<double> parse_float_text(std::string_view text) {
    const std::size_t e = text.find_first_of("eE");
    std::size_t exp_digits_at = std::string_view::npos;
    if (e != std::string_view::npos) {
        exp_digits_at = e + 1;
        // Steps over the sign so that exp_digits_at is the first exponent digit. For both "1e" and
        // "1e+" it then equals the text's size, and the number is rejected.
        if (exp_digits_at < text.size() && (text[exp_digits_at] == '+' || text[exp_digits_at] == '-'))
            ++exp_digits_at;
        if (exp_digits_at == text.size()) return std::nullopt;
    }
    double value = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (res.ec == std::errc{} && res.ptr == text.data() + text.size()) return value;
    // On a range error from_chars leaves value unmodified and does not say which end was passed,
    // hence the work below.
    if (res.ec != std::errc::result_out_of_range) return std::nullopt;

    // Out of range: decide between overflow and underflow from the decimal
    // exponent of the first significant digit.
    const std::string_view mantissa = text.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const std::string_view int_part = mantissa.substr(0, point);
    long long magnitude;
    const std::size_t first_nonzero = int_part.find_first_not_of('0');
    if (first_nonzero != std::string_view::npos) {
        // Leading zeros do not count: "00123" has size 5 and its first nonzero digit at 2, giving
        // 5 - 2 - 1 = 2, the exponent of 1.23e2.
        magnitude = static_cast<long long>(int_part.size() - first_nonzero) - 1;
    } else {
        const std::string_view frac = point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
        const std::size_t nz = frac.find_first_not_of('0');
        // A mantissa of zeros is zero whatever the exponent.
        if (nz == std::string_view::npos) return 0.0;
        // For "0.001" the fraction has two zeros first, so the result is -2 - 1 = -3.
        magnitude = -static_cast<long long>(nz) - 1;
    }
    if (e != std::string_view::npos) {
        // Saturate: anything past a billion is far outside the double range anyway.
        long long exponent = 0;
        // Stopping early keeps a very long exponent from overflowing the accumulator.
        for (std::size_t i = exp_digits_at; i < text.size(); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > 1'000'000'000) break;
        }
        // Reading this byte is in bounds, since an exponent without digits was rejected at the
        // top.
        if (text[e + 1] == '-') exponent = -exponent;
        magnitude += exponent;
    }
    // Only the sign matters, as the value is already known to be out of range: "1e400" gives 0 +
    // 400 and infinity, "0.001e-400" gives -3 - 400 and zero.
    return magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Reads the four bytes after "\u" the way an unsigned hexadecimal parser does:
// an optional "+" and then only hexadecimal digits.
std::optional<char32_t> parse_u_escape(std::string_view four) noexcept {
    // The caller must pass exactly four bytes; lex_string checks that they exist. With a leading
    // "+" three digits remain, so "+041" gives 0x41.
    std::size_t i = 0;
    if (four[0] == '+') i = 1;
    std::uint32_t v = 0;
    for (; i < four.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(four[i]);
        if (!is_hex(c)) return std::nullopt;
        // Setting bit 0x20 folds upper case to lower, so 'F' and 'f' both give 15. For "00e9" the
        // value goes 0, 0, 14, then 14 * 16 + 9 = 233.
        v = v * 16 + static_cast<std::uint32_t>(is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return static_cast<char32_t>(v);
}

}  // namespace

error::VexlSyntaxError Lexer::err(std::uint32_t line, std::uint32_t column, std::string_view message) {
    return error::VexlSyntaxError{std::string(message), line, column};
}

std::optional<char32_t> Lexer::decode_utf8_char(unsigned char lead) {
    // The cursor must stand one past the lead byte. If the byte before it is not the one passed
    // in, the call is refused and nothing moves.
    if (pos_ == 0 || static_cast<unsigned char>(src_[pos_ - 1]) != lead) return std::nullopt;
    const auto ch = text::decode_utf8(src_, pos_ - 1);
    if (!ch) return std::nullopt;
    // The length includes the lead byte, which the caller has already counted. A three-byte
    // character therefore adds two here.
    pos_ += ch->length - 1u;
    column_ += ch->length - 1u;
    return ch->code;
}

bool Lexer::consume_char() {
    // Reads without a bounds check, so callers must make sure that pos_ is inside the text.
    const unsigned char c = static_cast<unsigned char>(src_[pos_]);
    // Moves past the byte before decoding, because decode_utf8_char expects its lead byte to be
    // consumed already.
    ++pos_;
    if (c == '\n') {
        ++line_;
        column_ = 1;
        return true;
    }
    ++column_;
    if (c < 0x80) return true;
    if (decode_utf8_char(c)) return true;
    // Takes back the one step made above, so that a failure leaves the cursor on the malformed
    // character.
    --pos_;
    --column_;
    return false;
}

// Stops at the end of the text or at the first byte that starts a token. Only a line feed begins a
// new line; a carriage return is one more column.
void Lexer::skip_trivia() noexcept {
    const std::size_t n = src_.size();
    while (pos_ < n) {
        const char c = src_[pos_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
            ++pos_;
            ++column_;
        } else if (c == '\n') {
            ++pos_;
            ++line_;
            column_ = 1;
        } else if (c == '#') {
            // Comment bytes move the offset only; the line feed that ends the
            // comment is then skipped as whitespace.
            const std::size_t nl = src_.find('\n', pos_);
            pos_ = nl == std::string_view::npos ? n : nl;
        } else {
            return;
        }
    }
}

// Each turn copies a run of plain bytes and then deals with the one that ended it: the closing
// quote, a line feed, a non-ASCII character or a backslash. Literals may span lines. The token
// holds the decoded content without its quotes.
Lexer::TokenResult Lexer::lex_string(char quote, const Start& at) {
    const std::size_t n = src_.size();
    ++pos_;
    ++column_;
    std::string content;
    for (;;) {
        // Copy the run of ordinary ASCII bytes in one go.
        const std::size_t run = pos_;
        while (pos_ < n) {
            const unsigned char c = static_cast<unsigned char>(src_[pos_]);
            // A line feed has to leave the fast path because line_ changes, and a byte of 0x80 or
            // above because it must be checked as UTF-8; consume_char does both.
            if (c == static_cast<unsigned char>(quote) || c == '\\' || c == '\n' || c >= 0x80) break;
            ++pos_;
        }
        // The run holds no line feed and only one-byte characters, so its length can be added to
        // the column in one step.
        column_ += static_cast<std::uint32_t>(pos_ - run);
        content.append(src_.substr(run, pos_ - run));

        if (pos_ >= n) return std::unexpected(err(at.line, at.column, "unterminated string literal"));
        const unsigned char c = static_cast<unsigned char>(src_[pos_]);
        if (c == static_cast<unsigned char>(quote)) {
            ++pos_;
            ++column_;
            return Token::str(std::move(content));
        }
        // Only a line feed or a non-ASCII byte is left at this point. It is copied from the source
        // unchanged.
        if (c != '\\') {
            const std::size_t char_at = pos_;
            const std::uint32_t l = line_, col = column_;
            if (!consume_char()) return std::unexpected(err(l, col, kInvalidUtf8));
            content.append(src_.substr(char_at, pos_ - char_at));
            continue;
        }
        ++pos_;
        ++column_;
        if (pos_ >= n) return std::unexpected(err(at.line, at.column, "unterminated escape in string"));
        const char e = src_[pos_];
        char simple = 0;
        switch (e) {
            // Both quote characters can be escaped, whichever one opened the literal.
            case '"': simple = '"'; break;
            case '\'': simple = '\''; break;
            case '0': simple = '\0'; break;
            case '\\': simple = '\\'; break;
            case 'n': simple = '\n'; break;
            case 'r': simple = '\r'; break;
            case 't': simple = '\t'; break;
            case 'u': {
                ++pos_;
                ++column_;
                // The subtraction cannot wrap: pos_ was below n before the "u" was consumed, so it
                // is at most n now.
                if (n - pos_ < 4) return std::unexpected(err(at.line, at.column, "invalid \\u escape"));
                const auto code = parse_u_escape(src_.substr(pos_, 4));
                if (!code) return std::unexpected(err(at.line, at.column, "invalid \\u escape"));
                // Halves of a surrogate pair are refused even when written one after the other.
                // Four digits reach no further than U+FFFF, so a character beyond that has to
                // appear directly in the text.
                if (text::is_surrogate(*code))
                    return std::unexpected(err(at.line, at.column, "invalid unicode codepoint"));
                // Only "+" and hexadecimal digits got here: four plain columns.
                pos_ += 4;
                column_ += 4;
                text::append_utf8(content, *code);
                // The cursor is already past the escape, so the shared step after the switch must
                // be skipped.
                continue;
            }
            default: {
                // Unknown escapes stay as written, backslash included.
                content += '\\';
                // The escaped character goes through consume_char because it may be a line feed or
                // several bytes long. "\q" thus yields a backslash and a q.
                const std::size_t char_at = pos_;
                const std::uint32_t l = line_, col = column_;
                if (!consume_char()) return std::unexpected(err(l, col, kInvalidUtf8));
                content.append(src_.substr(char_at, pos_ - char_at));
                continue;
            }
        }
        // Reached only by the one-letter escapes, whose letter has not been consumed yet.
        ++pos_;
        ++column_;
        content += simple;
    }
}

// A backslash has no meaning here, so the content cannot contain the quote that delimits it: r'a\'
// is complete and holds a and a backslash.
Lexer::TokenResult Lexer::lex_raw_string(char quote, const Start& at) {
    const std::size_t n = src_.size();
    pos_ += 2;  // "r" and the quote
    column_ += 2;
    const std::size_t begin = pos_;
    for (;;) {
        if (pos_ >= n) return std::unexpected(err(at.line, at.column, "unterminated raw string literal"));
        if (src_[pos_] == quote) break;
        const std::uint32_t l = line_, col = column_;
        if (!consume_char()) return std::unexpected(err(l, col, kInvalidUtf8));
    }
    // Nothing is decoded, so one slice of the source is the content. The loop only validated it
    // and kept the position.
    std::string content(src_.substr(begin, pos_ - begin));
    ++pos_;
    ++column_;
    return Token::str(std::move(content));
}

// The name skips the keyword lookup, which lets a keyword such as `select` serve as an identifier.
// There are no escapes, so it cannot contain a backtick.
Lexer::TokenResult Lexer::lex_backtick(const Start& at) {
    const std::size_t n = src_.size();
    ++pos_;
    ++column_;
    const std::size_t begin = pos_;
    for (;;) {
        if (pos_ >= n) return std::unexpected(err(at.line, at.column, "unterminated backtick identifier"));
        if (src_[pos_] == '`') break;
        const std::uint32_t l = line_, col = column_;
        if (!consume_char()) return std::unexpected(err(l, col, kInvalidUtf8));
    }
    std::string name(src_.substr(begin, pos_ - begin));
    ++pos_;
    ++column_;
    if (name.empty()) return std::unexpected(err(at.line, at.column, "backtick identifier must not be empty"));
    return Token::ident(std::move(name));
}

// The caller has checked that the first byte is a letter or underscore, so the name is never empty
// and there is no error to return. Keywords match in either case, while an identifier keeps its
// spelling.
Token Lexer::lex_name() {
    const std::size_t begin = pos_;
    const std::size_t n = src_.size();
    while (pos_ < n && is_name_byte(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    column_ += static_cast<std::uint32_t>(pos_ - begin);
    const std::string_view name = src_.substr(begin, pos_ - begin);
    if (auto kw = keyword_kind(name)) return Token(*kw);
    return Token::ident(std::string(name));
}

Lexer::TokenResult Lexer::lex_number(const Start& at) {
    const std::size_t begin = pos_;
    const std::size_t n = src_.size();
    // Returns 0 past the end, which is neither a digit nor one of the characters tested below, so
    // lookahead needs no bounds checks of its own.
    const auto byte_at = [&](std::size_t i) -> unsigned char {
        return i < n ? static_cast<unsigned char>(src_[i]) : 0;
    };
    while (is_digit(byte_at(pos_))) ++pos_;
    bool is_float = false;
    // The point belongs to the number only if a digit follows, so "1.x" gives the integer 1, a Dot
    // and a name.
    if (byte_at(pos_) == '.' && is_digit(byte_at(pos_ + 1))) {
        is_float = true;
        ++pos_;
        while (is_digit(byte_at(pos_))) ++pos_;
    }
    // Taken without looking for digits after it: "1e" ends in the invalid float error rather than
    // as 1 followed by a name.
    if (byte_at(pos_) == 'e' || byte_at(pos_) == 'E') {
        is_float = true;
        ++pos_;
        if (byte_at(pos_) == '+' || byte_at(pos_) == '-') ++pos_;
        while (is_digit(byte_at(pos_))) ++pos_;
    }
    const std::string_view text = src_.substr(begin, pos_ - begin);
    // The suffix is consumed but left out of the token. The digits stay text, so they are not
    // limited to the range or precision of the other number kinds.
    if (byte_at(pos_) == 'n') {
        ++pos_;
        column_ += static_cast<std::uint32_t>(pos_ - begin);
        return Token::decimal(std::string(text));
    }
    column_ += static_cast<std::uint32_t>(pos_ - begin);
    if (is_float) {
        const auto v = parse_float_text(text);
        if (!v) return std::unexpected(err(at.line, at.column, "invalid float '" + std::string(text) + "'"));
        return Token::floating(*v);
    }
    std::int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // The text is digits only, so range is the one way to fail. A minus sign is a separate token,
    // which makes 9223372036854775807 the largest integer accepted.
    if (res.ec != std::errc{})
        return std::unexpected(err(at.line, at.column, "integer overflow '" + std::string(text) + "'"));
    return Token::integer(v);
}

Lexer::TokenResult Lexer::lex_punct(const Start& at) {
    const std::size_t n = src_.size();
    const char c = src_[pos_];
    // At the end of the text the zero byte matches none of the second characters below, so the
    // one-byte token is chosen.
    const char next = pos_ + 1 < n ? src_[pos_ + 1] : '\0';
    TokenKind kind;
    std::size_t len = 1;
    // Longer operators are tested before their prefixes; the other way round "**" would come out
    // as two Star tokens.
    switch (c) {
        case '{': kind = TokenKind::LBrace; break;
        case '}': kind = TokenKind::RBrace; break;
        case '(': kind = TokenKind::LParen; break;
        case ')': kind = TokenKind::RParen; break;
        case '[': kind = TokenKind::LBracket; break;
        case ']': kind = TokenKind::RBracket; break;
        case '.': kind = TokenKind::Dot; break;
        case ',': kind = TokenKind::Comma; break;
        case ';': kind = TokenKind::Semicolon; break;
        case '@': kind = TokenKind::At; break;
        case '$': kind = TokenKind::Dollar; break;
        case '%': kind = TokenKind::Percent; break;
        case '=': kind = TokenKind::Eq; break;
        case '*':
            if (next == '*') kind = TokenKind::DoubleStar, len = 2;
            else kind = TokenKind::Star;
            break;
        case '+':
            if (next == '+') kind = TokenKind::PlusPlus, len = 2;
            else if (next == '=') kind = TokenKind::PlusEq, len = 2;
            else kind = TokenKind::Plus;
            break;
        case '-':
            if (next == '=') kind = TokenKind::MinusEq, len = 2;
            else kind = TokenKind::Minus;
            break;
        case '/':
            if (next == '/') kind = TokenKind::DoubleSlash, len = 2;
            else kind = TokenKind::Slash;
            break;
        case ':':
            if (next == ':') kind = TokenKind::DoubleColon, len = 2;
            else if (next == '=') kind = TokenKind::Assign, len = 2;
            else kind = TokenKind::Colon;
            break;
        case '<':
            if (next == '=') kind = TokenKind::LtEq, len = 2;
            else kind = TokenKind::Lt;
            break;
        case '>':
            if (next == '=') kind = TokenKind::GtEq, len = 2;
            else kind = TokenKind::Gt;
            break;
        case '!':
            if (next != '=') return std::unexpected(err(at.line, at.column, "unexpected '!'"));
            kind = TokenKind::NotEq, len = 2;
            break;
        case '?':
            // "?!=" needs a second byte of lookahead. A "?" alone, or "?!" without the "=", is an
            // error, as no token has that form.
            if (next == '=') kind = TokenKind::QuestionEq, len = 2;
            else if (next == '?') kind = TokenKind::DoubleQuestion, len = 2;
            else if (next == '!' && pos_ + 2 < n && src_[pos_ + 2] == '=') kind = TokenKind::QuestionNotEq, len = 3;
            else return std::unexpected(err(at.line, at.column, "unexpected '?'"));
            break;
        default: {
            // Decoding lets the message quote the whole character instead of its first byte.
            const auto ch = text::decode_utf8(src_, pos_);
            if (!ch) return std::unexpected(err(at.line, at.column, kInvalidUtf8));
            return std::unexpected(
                err(at.line, at.column, "unexpected character '" + std::string(src_.substr(pos_, ch->length)) + "'"));
        }
    }
    // Every operator here is ASCII without a line feed, so bytes and columns advance alike.
    pos_ += len;
    column_ += static_cast<std::uint32_t>(len);
    return Token(kind);
}

std::expected<TokenList, error::VexlSyntaxError> Lexer::tokenize() {
    TokenList out;
    // Reserves for about one token per four bytes. This affects only reallocation; the list still
    // grows beyond it if needed.
    out.reserve(src_.size() / 4 + 1);
    const std::size_t n = src_.size();
    for (;;) {
        skip_trivia();
        if (pos_ >= n) {
            out.push_back(SpannedToken{Token(TokenKind::End), line_, column_, pos_, std::nullopt});
            return out;
        }
        // Must be taken after the trivia and before a lexing method moves the cursor, since both
        // the token's span and its errors use it.
        const Start at{line_, column_, pos_};
        const unsigned char c = static_cast<unsigned char>(src_[pos_]);
        TokenResult tok;
        bool keep_raw = false;
        if (c == '"' || c == '\'') {
            tok = lex_string(static_cast<char>(c), at);
        } else if (c == '`') {
            tok = lex_backtick(at);
        } else if (c == 'r' && pos_ + 1 < n && (src_[pos_ + 1] == '"' || src_[pos_ + 1] == '\'')) {
            // Tested before names because "r" is also a letter. Only the lower-case form counts:
            // R"x" is the name R followed by a string.
            tok = lex_raw_string(src_[pos_ + 1], at);
        } else if (is_alpha(c) || c == '_') {
            tok = lex_name();
            // A keyword token carries only its kind, so the spelling is asked for here. The
            // dereference is valid because lex_name always returns a token.
            keep_raw = tok->kind != TokenKind::Ident;
        } else if (is_digit(c)) {
            tok = lex_number(at);
            keep_raw = true;
        } else {
            tok = lex_punct(at);
        }
        if (!tok) return std::unexpected(std::move(tok.error()));
        SpannedToken st{std::move(*tok), at.line, at.column, at.offset, std::nullopt};
        if (keep_raw) {
            const std::string_view text = src_.substr(at.offset, pos_ - at.offset);
            // Keeps the source text only where it could also be read as a name: "Select" and "12n"
            // qualify, "1.5" does not because of the point.
            if (all_name_bytes(text)) st.raw.emplace(text);
        }
        out.push_back(std::move(st));
    }
}

std::expected<TokenList, error::VexlSyntaxError> tokenize(std::string_view src) { return Lexer(src).tokenize(); }

}  // namespace zorva::parse
