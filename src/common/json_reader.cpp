/*
 * Parses JSON by moving one cursor, i_, over the text s_, while callers pull keys, elements and
 * scalars in document order. A failing step stores err_ and returns false, which its callers here
 * pass straight up; error_text later turns the stored byte offset into a line and column. Numbers
 * start in parse_integer and, when they have a fraction, an exponent or too many digits, end as a
 * significand and a power of ten in f64_from_parts. Values that nobody wants go through
 * ignore_value, which checks their syntax without building anything.
 */
#include "common/json_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "common/text/ascii.hpp"
#include "common/text/float_text.hpp"
#include "common/text/quote.hpp"
#include "common/text/utf8.hpp"

namespace zorva::json {
namespace {

constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kUnexpectedEndOfHex = "unexpected end of hex escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";

using text::is_digit;

// Whether acc * 10 + digit would exceed max, found without computing the product. For the 64-bit
// maximum 18446744073709551615, an acc of 1844674407370955161 still takes a digit up to 5, and any
// larger acc takes none.
bool overflows(std::uint64_t acc, unsigned digit, std::uint64_t max) {
    return acc >= max / 10 && (acc > max / 10 || digit > max % 10);
}

// 1e0 to 1e308, built once on first use. 1e308 is the largest power of ten a double holds, so the
// table's size is also the limit at which f64_from_parts changes its method.
const std::array<double, 309>& powers_of_ten() {
    static const std::array<double, 309> table = [] {
        std::array<double, 309> t{};
        for (int i = 0; i < 309; ++i) t[i] = std::strtod(("1e" + std::to_string(i)).c_str(), nullptr);
        return t;
    }();
    return table;
}

}  // namespace

std::string Number::describe() const {
    switch (kind) {
        case Kind::Unsigned: return "integer `" + std::to_string(u) + "`";
        case Kind::Signed: return "integer `" + std::to_string(i) + "`";
        case Kind::Float: return "floating point `" + text::float_text(f, text::FloatLayout::PlainFraction) + "`";
    }
    return {};
}

// ---- bytes -------------------------------------------------------------------------------

int Reader::parse_whitespace() {
    // The byte returned is still unread, and negative at the end of the text; callers branch on it
    // and eat it themselves.
    for (;;) {
        const int c = peek();
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
        eat();
    }
}

// ---- errors ------------------------------------------------------------------------------

bool Reader::fail(std::string_view description) {
    // For a byte already consumed: i_ then counts it, so the column names the offending byte
    // itself.
    err_ = Error{std::string(description), i_};
    return false;
}

// For a byte that was peeked and is still unread, hence the one added: an `x` unread at offset 3
// of a one-line text is reported as column 4. At the end of the text there is no such byte, and
// the offset stays at the size.
bool Reader::peek_fail(std::string_view description) {
    err_ = Error{std::string(description), std::min(i_ + 1, s_.size())};
    return false;
}

bool Reader::fail_unpositioned(std::string message) {
    err_ = Error{std::move(message), std::nullopt};
    return false;
}

// Gives an error stored without a position the cursor's current one; a position already set is
// kept, since it is the more exact.
void Reader::fix_position() {
    if (err_ && !err_->at) err_->at = i_;
}

// Needs a stored error. Columns count bytes, not characters, and an offset just behind a line
// break gives column 0 of the next line.
std::string Reader::error_text() const {
    const std::size_t at = err_->at.value_or(i_);
    std::size_t line = 1, col = 0;
    for (std::size_t k = 0; k < at; ++k) {
        if (s_[k] == '\n') {
            ++line;
            col = 0;
        } else {
            ++col;
        }
    }
    return err_->message + " at line " + std::to_string(line) + " column " + std::to_string(col);
}

// depth_ is the remaining allowance, and the container that brings it to 0 is refused, so a
// starting value of N admits N - 1 nested containers.
bool Reader::enter() {
    if (--depth_ == 0) return peek_fail(kRecursionLimit);
    return true;
}

bool Reader::end() {
    if (parse_whitespace() >= 0) return peek_fail(kTrailingCharacters);
    return true;
}

// ---- literals ----------------------------------------------------------------------------

bool Reader::parse_ident(std::string_view rest) {
    // The caller has eaten the first letter, so `null` arrives here as "ull". What follows the
    // word is not looked at: `nullx` passes here and the `x` is left for the next step to refuse.
    for (char expected : rest) {
        const int c = next_char();
        if (c < 0) return fail(kEofValue);
        if (c != static_cast<unsigned char>(expected)) return fail(kExpectedIdent);
    }
    return true;
}

// ---- numbers -----------------------------------------------------------------------------

bool Reader::parse_integer(bool positive, Number& out) {
    // The caller has eaten any minus sign and passes it as `positive`, so a sign with no digit
    // behind it fails here.
    const int c = next_char();
    if (c < 0) return fail(kEofValue);
    if (c == '0') {
        // JSON allows no leading zeros: `0`, `0.5` and `0e1` go on, `01` fails at the 1.
        if (is_digit(peek_or_null())) return peek_fail(kInvalidNumber);
        return parse_number(positive, 0, out);
    }
    if (c < '1' || c > '9') return fail(kInvalidNumber);
    std::uint64_t significand = static_cast<unsigned>(c - '0');
    for (;;) {
        const int d = peek_or_null();
        if (!is_digit(d)) return parse_number(positive, significand, out);
        const auto digit = static_cast<unsigned>(d - '0');
        // The digit that does not fit stays unread, so parse_long_integer counts it.
        // 18446744073709551616 continues there with significand 1844674407370955161 and its last 6
        // still to come, and ends as that significand times ten.
        if (overflows(significand, digit, std::numeric_limits<std::uint64_t>::max())) {
            out.kind = Number::Kind::Float;
            return parse_long_integer(positive, significand, out.f);
        }
        eat();
        significand = significand * 10 + digit;
    }
}

bool Reader::parse_number(bool positive, std::uint64_t significand, Number& out) {
    const int c = peek_or_null();
    if (c == '.') {
        out.kind = Number::Kind::Float;
        return parse_decimal(positive, significand, 0, out.f);
    }
    if (c == 'e' || c == 'E') {
        out.kind = Number::Kind::Float;
        return parse_exponent(positive, significand, 0, out.f);
    }
    if (positive) {
        out.kind = Number::Kind::Unsigned;
        out.u = significand;
        return true;
    }
    // Negates modulo 2^64 and looks at the sign. 5 becomes -5, and 9223372036854775808 becomes the
    // smallest signed value; 9223372036854775809 wraps to a positive number and so becomes a
    // float. 0 stays 0 and takes the float branch too, where the sign of -0 survives.
    const auto neg = static_cast<std::int64_t>(std::uint64_t{0} - significand);
    if (neg >= 0) {  // -0, or below the signed range
        out.kind = Number::Kind::Float;
        out.f = -static_cast<double>(significand);
    } else {
        out.kind = Number::Kind::Signed;
        out.i = neg;
    }
    return true;
}

// Each further integer digit is dropped but raises the exponent by one, which keeps the magnitude;
// the significand already has more digits than a double can hold.
bool Reader::parse_long_integer(bool positive, std::uint64_t significand, double& out) {
    std::int32_t exponent = 0;
    for (;;) {
        const int c = peek_or_null();
        if (is_digit(c)) {
            eat();
            ++exponent;
        } else if (c == '.') {
            return parse_decimal(positive, significand, exponent, out);
        } else if (c == 'e' || c == 'E') {
            return parse_exponent(positive, significand, exponent, out);
        } else {
            return f64_from_parts(positive, significand, exponent, out);
        }
    }
}

bool Reader::parse_decimal(bool positive, std::uint64_t significand, std::int32_t exponent_before, double& out) {
    eat();  // '.'
    std::int32_t exponent_after = 0;
    // Fraction digits join the significand and lower the exponent: `12.5` becomes 125 with
    // exponent -1.
    for (int c; is_digit(c = peek_or_null());) {
        const auto digit = static_cast<unsigned>(c - '0');
        if (overflows(significand, digit, std::numeric_limits<std::uint64_t>::max())) {
            return parse_decimal_overflow(positive, significand, exponent_before + exponent_after, out);
        }
        eat();
        significand = significand * 10 + digit;
        --exponent_after;
    }
    // No digit was taken, as in `1.` or `1.e5`. A first digit that did not fit has already left
    // through the overflow return above, so it is not mistaken for a missing one.
    if (exponent_after == 0) return peek() >= 0 ? peek_fail(kInvalidNumber) : peek_fail(kEofValue);
    const std::int32_t exponent = exponent_before + exponent_after;
    const int c = peek_or_null();
    if (c == 'e' || c == 'E') return parse_exponent(positive, significand, exponent, out);
    return f64_from_parts(positive, significand, exponent, out);
}

bool Reader::parse_decimal_overflow(bool positive, std::uint64_t significand, std::int32_t exponent, double& out) {
    while (is_digit(peek_or_null())) eat();
    // The skipped digits lie below the last one kept, so unlike in parse_long_integer they leave
    // the exponent alone.
    const int c = peek_or_null();
    if (c == 'e' || c == 'E') return parse_exponent(positive, significand, exponent, out);
    return f64_from_parts(positive, significand, exponent, out);
}

bool Reader::parse_exponent(bool positive, std::uint64_t significand, std::int32_t starting_exp, double& out) {
    eat();  // 'e' or 'E'
    bool positive_exp = true;
    if (peek_or_null() == '+') {
        eat();
    } else if (peek_or_null() == '-') {
        eat();
        positive_exp = false;
    }
    // At least one digit must follow the optional sign, so `1e` and `1e+` both fail.
    const int first = next_char();
    if (first < 0) return fail(kEofValue);
    if (!is_digit(first)) return fail(kInvalidNumber);
    std::int32_t exp = first - '0';
    for (int c; is_digit(c = peek_or_null());) {
        eat();
        const auto digit = static_cast<unsigned>(c - '0');
        if (overflows(static_cast<std::uint64_t>(exp), digit,
                      static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))) {
            // Too large an exponent: infinity is an error, zero stays zero.
            if (significand != 0 && positive_exp) return fail(kNumberOutOfRange);
            while (is_digit(peek_or_null())) eat();
            // Reached for a zero significand or a hugely negative exponent. The rest of the digits
            // has been eaten first, so the cursor stands behind the number as after any other.
            out = positive ? 0.0 : -0.0;
            return true;
        }
        exp = exp * 10 + static_cast<std::int32_t>(digit);
    }
    // `1.5e3` arrives as 15 with starting_exp -1 and gives 15 with exponent 2. The sum of two
    // 32-bit values may not fit in 32 bits, so it is formed in 64 and clamped; the limits are so
    // far beyond a double's range that clamping does not change the outcome.
    const auto wide = positive_exp ? std::int64_t{starting_exp} + exp : std::int64_t{starting_exp} - exp;
    const auto final_exp = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(wide, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return f64_from_parts(positive, significand, final_exp, out);
}

// Computes significand * 10^exponent. A result too large for a double is an error, one too small
// becomes zero, and the sign goes on last so that a negative zero keeps it.
bool Reader::f64_from_parts(bool positive, std::uint64_t significand, std::int32_t exponent, double& out) {
    double f = static_cast<double>(significand);
    const auto& pow10 = powers_of_ten();
    for (;;) {
        // Negating after the widening to 64 bits keeps the smallest 32-bit exponent from
        // overflowing.
        const std::uint64_t magnitude =
            exponent < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(exponent))
                         : static_cast<std::uint64_t>(exponent);
        if (magnitude < pow10.size()) {
            if (exponent >= 0) {
                f *= pow10[magnitude];
                // A power within the table can still overflow the product: `10e308` multiplies 10
                // by 1e308.
                if (std::isinf(f)) return fail(kNumberOutOfRange);
            } else {
                f /= pow10[magnitude];
            }
            break;
        }
        // Zero stays zero whatever the exponent, so `0e999` is accepted; this must come before the
        // range error below.
        if (f == 0) break;
        if (exponent >= 0) return fail(kNumberOutOfRange);
        // Very small numbers are scaled down in steps: exponent -320 divides by 1e308, then by
        // 1e12. The loop stays short even for a huge negative exponent, because f reaches zero
        // after a few steps.
        f /= 1e308;
        exponent += 308;
    }
    out = positive ? f : -f;
    return true;
}

// ---- strings -----------------------------------------------------------------------------

// After the opening quote.
bool Reader::parse_str(std::string& out) {
    out.clear();
    // `start` marks the first byte not yet copied, so each run between escapes is appended in one
    // piece. It has to be reset after every escape, or the escape's source text would be copied as
    // well.
    std::size_t start = i_;
    for (;;) {
        while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\\' && static_cast<unsigned char>(s_[i_]) >= 0x20) ++i_;
        if (i_ == s_.size()) return fail(kEofString);
        const char c = s_[i_];
        if (c == '"') {
            out.append(s_, start, i_ - start);
            ++i_;
            // Escapes only produce valid UTF-8; raw bytes may not be.
            if (!text::is_utf8(out)) return fail(kInvalidCodePoint);
            return true;
        }
        if (c == '\\') {
            out.append(s_, start, i_ - start);
            ++i_;
            if (!parse_escape(out)) return false;
            start = i_;
            continue;
        }
        // Consumed first so that fail counts the offending byte; ignore_str leaves it unread and
        // reports an offset one lower.
        ++i_;
        return fail(kControlCharacter);
    }
}

bool Reader::parse_escape(std::string& out) {
    const int c = next_char();
    switch (c) {
        case -1: return fail(kEofString);
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': return parse_unicode_escape(out);
        default: return fail(kInvalidEscape);
    }
}

// Four hex digits, all consumed before they are checked.
bool Reader::decode_hex_escape(std::uint32_t& n) {
    // Moving to the end places the error there, wherever in the text the escape began.
    if (s_.size() - i_ < 4) {
        i_ = s_.size();
        return fail(kEofString);
    }
    n = 0;
    bool valid = true;
    for (int k = 0; k < 4; ++k) {
        const char c = s_[i_++];
        std::uint32_t v = 0;
        if (c >= '0' && c <= '9') {
            v = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            v = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            v = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            valid = false;
        }
        n = (n << 4) | v;
    }
    return valid || fail(kInvalidEscape);
}

bool Reader::parse_unicode_escape(std::string& out) {
    std::uint32_t n = 0;
    if (!decode_hex_escape(n)) return false;
    // A trailing half that comes first has nothing to join; the same message also serves a leading
    // half followed by an escape that is not a trailing one.
    if (text::is_trailing_surrogate(n)) return fail(kLoneSurrogate);
    if (!text::is_leading_surrogate(n)) {
        text::append_utf8(out, n);
        return true;
    }
    // A leading surrogate: a trailing one must follow as a second escape.
    for (char expected : {'\\', 'u'}) {
        const int c = next_char();
        if (c < 0) return fail(kEofString);
        if (c != expected) return fail(kUnexpectedEndOfHex);
    }
    std::uint32_t n2 = 0;
    if (!decode_hex_escape(n2)) return false;
    if (!text::is_trailing_surrogate(n2)) return fail(kLoneSurrogate);
    text::append_utf8(out, text::from_surrogates(n, n2));
    return true;
}

// ---- skipping values under unknown keys --------------------------------------------------

// After the opening quote; checks the escapes but keeps nothing.
bool Reader::ignore_str() {
    for (;;) {
        while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\\' && static_cast<unsigned char>(s_[i_]) >= 0x20) ++i_;
        if (i_ == s_.size()) return fail(kEofString);
        if (s_[i_] != '"' && s_[i_] != '\\') return fail(kControlCharacter);  // not consumed
        if (s_[i_++] == '"') return true;
        const int e = next_char();
        if (e < 0) return fail(kEofString);
        if (e == 'u') {
            std::uint32_t ignored;
            if (!decode_hex_escape(ignored)) return false;
        } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
            return fail(kInvalidEscape);
        }
    }
}

bool Reader::ignore_integer() {
    // The end of the text reads as 0, which is no digit character, and so ends in the
    // invalid-number error. No value is computed, so `1e999` is skipped without a range error.
    const int c = i_ < s_.size() ? static_cast<unsigned char>(s_[i_++]) : 0;
    if (c == '0') {
        if (is_digit(peek_or_null())) return peek_fail(kInvalidNumber);
    } else if (c >= '1' && c <= '9') {
        while (is_digit(peek_or_null())) eat();
    } else {
        return fail(kInvalidNumber);
    }
    const int n = peek_or_null();
    if (n == '.') return ignore_decimal();
    if (n == 'e' || n == 'E') return ignore_exponent();
    return true;
}

bool Reader::ignore_decimal() {
    eat();
    bool digits = false;
    while (is_digit(peek_or_null())) eat(), digits = true;
    if (!digits) return peek_fail(kInvalidNumber);
    const int n = peek_or_null();
    if (n == 'e' || n == 'E') return ignore_exponent();
    return true;
}

bool Reader::ignore_exponent() {
    eat();
    if (peek_or_null() == '+' || peek_or_null() == '-') eat();
    const int c = i_ < s_.size() ? static_cast<unsigned char>(s_[i_++]) : 0;
    if (!is_digit(c)) return fail(kInvalidNumber);
    while (is_digit(peek_or_null())) eat();
    return true;
}

// Skips one well-formed value of any depth. It keeps the open containers on a heap stack
// and never recurses, so no nesting under an unknown key can exhaust the call stack; the
// nesting limit does not apply here.
bool Reader::ignore_value() {
    // `enclosing` is the container whose next value is about to be read, `open` holds the ones
    // around it, outermost first, and `frame` is set when this round opened a new one. In
    // `[[1],2]`, reading the 1 has the inner bracket in `enclosing` and the outer one in `open`.
    std::vector<char> open;
    std::optional<char> enclosing;
    for (;;) {
        const int peek_c = parse_whitespace();
        std::optional<char> frame;
        switch (peek_c) {
            case -1: return peek_fail(kEofValue);
            case 'n': eat(); if (!parse_ident("ull")) return false; break;
            case 't': eat(); if (!parse_ident("rue")) return false; break;
            case 'f': eat(); if (!parse_ident("alse")) return false; break;
            case '-': eat(); if (!ignore_integer()) return false; break;
            case '"': eat(); if (!ignore_str()) return false; break;
            case '[':
            case '{':
                if (enclosing) open.push_back(*enclosing);
                enclosing.reset();
                eat();
                frame = static_cast<char>(peek_c);
                break;
            default:
                if (is_digit(peek_c)) {
                    if (!ignore_integer()) return false;
                    break;
                }
                return peek_fail(kExpectedValue);
        }

        bool accept_comma;
        char current;
        if (frame) {
            // Nothing has been read in a container just opened, so a comma may not come yet,
            // though its closing bracket may.
            accept_comma = false;
            current = *frame;
        } else if (enclosing) {
            accept_comma = true;
            current = *enclosing;
            enclosing.reset();
        } else if (!open.empty()) {
            accept_comma = true;
            current = open.back();
            open.pop_back();
        } else {
            // A scalar outside any container is the whole value.
            return true;
        }

        // Close as many containers as end here.
        for (;;) {
            const int c = parse_whitespace();
            if (c == ',' && accept_comma) {
                // Nothing is looked up behind the comma: `[1,]` fails in the next round because
                // `]` starts no value, and `{"a":1,}` fails at the key check below.
                eat();
                break;
            }
            if ((c == ']' && current == '[') || (c == '}' && current == '{')) {
                eat();
                // The outermost container has just closed, so the value is complete and whatever
                // follows belongs to the caller.
                if (open.empty()) return true;
                current = open.back();
                open.pop_back();
                // The parent now has at least this finished container as a value, so a comma may
                // follow in it.
                accept_comma = true;
                continue;
            }
            if (c < 0) return peek_fail(current == '[' ? kEofList : kEofObject);
            if (accept_comma) return peek_fail(current == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
            break;  // the first value of a container follows
        }

        // Reads the key and colon of the first member and of each one after a comma, so that the
        // top of the loop always stands before a value.
        if (current == '{') {
            const int c = parse_whitespace();
            if (c < 0) return peek_fail(kEofObject);
            if (c != '"') return peek_fail(kKeyMustBeString);
            eat();
            if (!ignore_str()) return false;
            const int colon = parse_whitespace();
            if (colon < 0) return peek_fail(kEofObject);
            if (colon != ':') return peek_fail(kExpectedColon);
            eat();
        }
        enclosing = current;
    }
}

// ---- containers --------------------------------------------------------------------------

bool Reader::has_next_element(bool& first, bool& has) {
    // A closing bracket is reported through `has` but left unread for end_seq to consume.
    int c = parse_whitespace();
    if (c < 0) return peek_fail(kEofList);
    if (c == ']') {
        has = false;
        return true;
    }
    if (first) {
        // The first element needs no comma before it; clearing the flag makes every later call
        // demand one.
        first = false;
        has = true;
        return true;
    }
    if (c != ',') return peek_fail(kExpectedListCommaOrEnd);
    eat();
    c = parse_whitespace();
    if (c == ']') return peek_fail(kTrailingComma);
    if (c < 0) return peek_fail(kEofValue);
    has = true;
    return true;
}

bool Reader::end_seq() {
    const int c = parse_whitespace();
    if (c == ']') {
        eat();
        return true;
    }
    // Reached when the caller stops before the list does: `,]` is a trailing comma, while a comma
    // with more behind it means surplus elements.
    if (c == ',') {
        eat();
        return parse_whitespace() == ']' ? peek_fail(kTrailingComma) : peek_fail(kTrailingCharacters);
    }
    return c < 0 ? peek_fail(kEofList) : peek_fail(kTrailingCharacters);
}

bool Reader::end_map() {
    const int c = parse_whitespace();
    if (c == '}') {
        eat();
        return true;
    }
    // Unlike end_seq this does not look behind the comma, so a further member is reported as a
    // trailing comma too.
    if (c == ',') return peek_fail(kTrailingComma);
    return c < 0 ? peek_fail(kEofObject) : peek_fail(kTrailingCharacters);
}

bool Reader::next_key(bool& first, std::string& key, bool& has) {
    int c = parse_whitespace();
    // Left unread for end_map, as has_next_element leaves the bracket for end_seq.
    if (c == '}') {
        has = false;
        return true;
    }
    if (c == ',' && !first) {
        eat();
        c = parse_whitespace();
    } else if (c >= 0) {
        // Later members need the comma handled above. In `{,` the flag is still set, so the comma
        // comes through here and fails the key check at the end.
        if (!first) return peek_fail(kExpectedObjectCommaOrEnd);
        first = false;
    } else {
        return peek_fail(kEofObject);
    }
    if (c == '"') {
        eat();
        has = true;
        return parse_str(key);
    }
    // An object closing without a comma has already returned above, so this brace follows a comma,
    // as in `{"a":1,}`.
    if (c == '}') return peek_fail(kTrailingComma);
    if (c < 0) return peek_fail(kEofValue);
    return peek_fail(kKeyMustBeString);
}

bool Reader::parse_object_colon() {
    const int c = parse_whitespace();
    if (c == ':') {
        eat();
        return true;
    }
    return c < 0 ? peek_fail(kEofObject) : peek_fail(kExpectedColon);
}

bool Reader::invalid_type(std::string_view expected) {
    std::string found;
    Number n;
    // The caller must have skipped whitespace, since a space here would be reported as a missing
    // value. Scalars are read in full to be quoted in the message, and one that is itself
    // malformed gives its own syntax error instead of the type error.
    switch (peek_or_null()) {
        case 'n': eat(); if (!parse_ident("ull")) return false; found = "null"; break;
        case 't': eat(); if (!parse_ident("rue")) return false; found = "boolean `true`"; break;
        case 'f': eat(); if (!parse_ident("alse")) return false; found = "boolean `false`"; break;
        case '-':
            eat();
            if (!parse_integer(false, n)) return false;
            found = n.describe();
            break;
        case '"': {
            eat();
            std::string s;
            if (!parse_str(s)) return false;
            // Only what the string is made of is escaped: it is UTF-8 by now.
            found = "string " + text::quoted(s, {.escape = text::Escape::AsciiControls});
            break;
        }
        // Containers are named by kind and not read, so the error points in front of them.
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (!is_digit(peek_or_null())) return peek_fail(kExpectedValue);
            if (!parse_integer(true, n)) return false;
            found = n.describe();
    }
    // The position is taken after the scalar has been consumed: `42` at the start of a text gives
    // "invalid type: integer `42`" with column 2.
    fail_unpositioned("invalid type: " + found + ", expected " + std::string(expected));
    fix_position();
    return false;
}

}  // namespace zorva::json
