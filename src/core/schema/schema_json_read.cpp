// The schema JSON reader. Its error texts and positions are part of the interface (they reach
// Python as ValueError messages and are compared by callers), so it is written by hand rather
// than on a JSON library: every message is "{description} at line {} column {}", where the
// column counts the bytes of the line up to and including the last one the reader consumed
// (or, for errors about the next character, that character).
#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/schema/schema_fields.hpp"
#include "core/schema/schema_json.hpp"

namespace zorva::schema {

// Builds the schema record from what the reader produced (the constructor is private).
class SchemaReader {
public:
    static SchemaDescriptor adopt(SchemaLists lists) { return SchemaDescriptor(std::move(lists)); }
};

namespace {

using namespace json_detail;

constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kUnexpectedEndOfHex = "unexpected end of hex escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";

// Objects and arrays entered to build values; the 128th level fails.
constexpr int kDepthBudget = 128;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool overflows(std::uint64_t acc, unsigned digit, std::uint64_t max) {
    return acc >= max / 10 && (acc > max / 10 || digit > max % 10);
}

const std::array<double, 309>& powers_of_ten() {
    static const std::array<double, 309> table = [] {
        std::array<double, 309> t{};
        for (int i = 0; i < 309; ++i) t[i] = std::strtod(fmt::format("1e{}", i).c_str(), nullptr);
        return t;
    }();
    return table;
}

// A double as the error texts show it: the shortest digits that read back as the same value,
// written out in full with ".0" added to a whole number while the decimal exponent lies in
// -5..=15, and as "d.ddde+N" / "d.ddde-N" beyond that.
std::string describe_float(double f) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
    std::string_view sci(buf, res.ptr - buf);
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const auto e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exp = 0;
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    if (exp < -5 || exp > 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += exp < 0 ? "e-" : "e+";
        out += std::to_string(exp < 0 ? -exp : exp);
        return out;
    }
    if (exp >= 0) {
        const auto int_len = static_cast<std::size_t>(exp) + 1;
        if (digits.size() <= int_len) {
            out += digits;
            out.append(int_len - digits.size(), '0');
            out += ".0";
        } else {
            out += digits.substr(0, int_len);
            out += '.';
            out += digits.substr(int_len);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
    }
    return out;
}

// A text as the error texts quote it: in double quotes, with quotes, backslashes and control
// characters escaped.
std::string describe_string(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += fmt::format("\\u{{{:x}}}", c);
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t need;
        unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;  // no surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (s.size() - i - 1 < need) return false;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if (b1 < lo || b1 > hi) return false;
        for (std::size_t k = 2; k <= need; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += need + 1;
    }
    return true;
}

void push_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

template <std::size_t N>
std::string one_of(const std::array<std::string_view, N>& names) {
    if constexpr (N == 1) {
        return fmt::format("`{}`", names[0]);
    } else if constexpr (N == 2) {
        return fmt::format("`{}` or `{}`", names[0], names[1]);
    } else {
        std::string out = "one of ";
        for (std::size_t i = 0; i < N; ++i) {
            if (i > 0) out += ", ";
            out += fmt::format("`{}`", names[i]);
        }
        return out;
    }
}

struct Number {
    enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;

    std::string describe() const {
        switch (kind) {
            case Kind::Unsigned: return fmt::format("integer `{}`", u);
            case Kind::Signed: return fmt::format("integer `{}`", i);
            case Kind::Float: return fmt::format("floating point `{}`", describe_float(f));
        }
        return {};
    }
};

// Reading functions return false after recording the first error; callers stop at once. An
// error is recorded either with its position (syntax errors, at the current or the next byte)
// or without one (content errors such as a missing field); the latter take the position at
// which the innermost value being built has been finished off, as `fix_position` sets it.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    std::expected<SchemaDescriptor, std::string> read_schema() {
        SchemaLists lists;
        if (!read_struct_as<SchemaDescriptor>(lists) || !end()) return std::unexpected(error_text());
        return SchemaReader::adopt(std::move(lists));
    }

private:
    struct Error {
        std::string message;
        std::optional<std::size_t> at;  // bytes consumed when the error is reported
    };

    // ---- bytes -------------------------------------------------------------------------------

    int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }
    int peek_or_null() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : 0; }
    void eat() { ++i_; }
    int next_char() { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_++]) : -1; }

    int parse_whitespace() {
        for (;;) {
            const int c = peek();
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
            eat();
        }
    }

    // ---- errors ------------------------------------------------------------------------------

    // At the bytes consumed so far.
    bool fail(std::string_view description) {
        err_ = Error{std::string(description), i_};
        return false;
    }
    // Including the byte about to be read.
    bool peek_fail(std::string_view description) {
        err_ = Error{std::string(description), std::min(i_ + 1, s_.size())};
        return false;
    }
    bool fail_unpositioned(std::string message) {
        err_ = Error{std::move(message), std::nullopt};
        return false;
    }
    void fix_position() {
        if (err_ && !err_->at) err_->at = i_;
    }

    std::string error_text() const {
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
        return fmt::format("{} at line {} column {}", err_->message, line, col);
    }

    // Runs the closing check of a container also after its contents failed, as the position
    // of an unpositioned error is taken after it; the contents' error is the one kept.
    template <class End>
    bool close(bool ok, End end) {
        if (ok) return end();
        auto saved = std::move(err_);
        end();
        err_ = std::move(saved);
        return false;
    }

    bool enter() {
        if (--depth_ == 0) return peek_fail(kRecursionLimit);
        return true;
    }
    void leave() { ++depth_; }

    bool end() {
        if (parse_whitespace() >= 0) return peek_fail(kTrailingCharacters);
        return true;
    }

    // ---- literals ----------------------------------------------------------------------------

    bool parse_ident(std::string_view rest) {
        for (char expected : rest) {
            const int c = next_char();
            if (c < 0) return fail(kEofValue);
            if (c != static_cast<unsigned char>(expected)) return fail(kExpectedIdent);
        }
        return true;
    }

    // ---- numbers -----------------------------------------------------------------------------

    bool parse_integer(bool positive, Number& out) {
        const int c = next_char();
        if (c < 0) return fail(kEofValue);
        if (c == '0') {
            if (is_digit(peek_or_null())) return peek_fail(kInvalidNumber);
            return parse_number(positive, 0, out);
        }
        if (c < '1' || c > '9') return fail(kInvalidNumber);
        std::uint64_t significand = static_cast<unsigned>(c - '0');
        for (;;) {
            const int d = peek_or_null();
            if (!is_digit(d)) return parse_number(positive, significand, out);
            const auto digit = static_cast<unsigned>(d - '0');
            if (overflows(significand, digit, std::numeric_limits<std::uint64_t>::max())) {
                out.kind = Number::Kind::Float;
                return parse_long_integer(positive, significand, out.f);
            }
            eat();
            significand = significand * 10 + digit;
        }
    }

    bool parse_number(bool positive, std::uint64_t significand, Number& out) {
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

    bool parse_long_integer(bool positive, std::uint64_t significand, double& out) {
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

    bool parse_decimal(bool positive, std::uint64_t significand, std::int32_t exponent_before, double& out) {
        eat();  // '.'
        std::int32_t exponent_after = 0;
        for (int c; is_digit(c = peek_or_null());) {
            const auto digit = static_cast<unsigned>(c - '0');
            if (overflows(significand, digit, std::numeric_limits<std::uint64_t>::max())) {
                return parse_decimal_overflow(positive, significand, exponent_before + exponent_after, out);
            }
            eat();
            significand = significand * 10 + digit;
            --exponent_after;
        }
        if (exponent_after == 0) return peek() >= 0 ? peek_fail(kInvalidNumber) : peek_fail(kEofValue);
        const std::int32_t exponent = exponent_before + exponent_after;
        const int c = peek_or_null();
        if (c == 'e' || c == 'E') return parse_exponent(positive, significand, exponent, out);
        return f64_from_parts(positive, significand, exponent, out);
    }

    bool parse_decimal_overflow(bool positive, std::uint64_t significand, std::int32_t exponent, double& out) {
        while (is_digit(peek_or_null())) eat();
        const int c = peek_or_null();
        if (c == 'e' || c == 'E') return parse_exponent(positive, significand, exponent, out);
        return f64_from_parts(positive, significand, exponent, out);
    }

    bool parse_exponent(bool positive, std::uint64_t significand, std::int32_t starting_exp, double& out) {
        eat();  // 'e' or 'E'
        bool positive_exp = true;
        if (peek_or_null() == '+') {
            eat();
        } else if (peek_or_null() == '-') {
            eat();
            positive_exp = false;
        }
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
                out = positive ? 0.0 : -0.0;
                return true;
            }
            exp = exp * 10 + static_cast<std::int32_t>(digit);
        }
        const auto wide = positive_exp ? std::int64_t{starting_exp} + exp : std::int64_t{starting_exp} - exp;
        const auto final_exp = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(wide, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        return f64_from_parts(positive, significand, final_exp, out);
    }

    bool f64_from_parts(bool positive, std::uint64_t significand, std::int32_t exponent, double& out) {
        double f = static_cast<double>(significand);
        const auto& pow10 = powers_of_ten();
        for (;;) {
            const std::uint64_t magnitude =
                exponent < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(exponent))
                             : static_cast<std::uint64_t>(exponent);
            if (magnitude < pow10.size()) {
                if (exponent >= 0) {
                    f *= pow10[magnitude];
                    if (std::isinf(f)) return fail(kNumberOutOfRange);
                } else {
                    f /= pow10[magnitude];
                }
                break;
            }
            if (f == 0) break;
            if (exponent >= 0) return fail(kNumberOutOfRange);
            f /= 1e308;
            exponent += 308;
        }
        out = positive ? f : -f;
        return true;
    }

    // ---- strings -----------------------------------------------------------------------------

    // After the opening quote.
    bool parse_str(std::string& out) {
        out.clear();
        std::size_t start = i_;
        for (;;) {
            while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\\' && static_cast<unsigned char>(s_[i_]) >= 0x20) ++i_;
            if (i_ == s_.size()) return fail(kEofString);
            const char c = s_[i_];
            if (c == '"') {
                out.append(s_, start, i_ - start);
                ++i_;
                // Escapes only produce valid UTF-8; raw bytes may not be.
                if (!valid_utf8(out)) return fail(kInvalidCodePoint);
                return true;
            }
            if (c == '\\') {
                out.append(s_, start, i_ - start);
                ++i_;
                if (!parse_escape(out)) return false;
                start = i_;
                continue;
            }
            ++i_;
            return fail(kControlCharacter);
        }
    }

    bool parse_escape(std::string& out) {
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
    bool decode_hex_escape(std::uint32_t& n) {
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

    bool parse_unicode_escape(std::string& out) {
        std::uint32_t n = 0;
        if (!decode_hex_escape(n)) return false;
        if (n >= 0xDC00 && n <= 0xDFFF) return fail(kLoneSurrogate);
        if (n < 0xD800 || n > 0xDBFF) {
            push_utf8(out, n);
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
        if (n2 < 0xDC00 || n2 > 0xDFFF) return fail(kLoneSurrogate);
        push_utf8(out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
        return true;
    }

    // ---- skipping values under unknown keys --------------------------------------------------

    // After the opening quote; checks the escapes but keeps nothing.
    bool ignore_str() {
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

    bool ignore_integer() {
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

    bool ignore_decimal() {
        eat();
        bool digits = false;
        while (is_digit(peek_or_null())) eat(), digits = true;
        if (!digits) return peek_fail(kInvalidNumber);
        const int n = peek_or_null();
        if (n == 'e' || n == 'E') return ignore_exponent();
        return true;
    }

    bool ignore_exponent() {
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
    bool ignore_value() {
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
                return true;
            }

            // Close as many containers as end here.
            for (;;) {
                const int c = parse_whitespace();
                if (c == ',' && accept_comma) {
                    eat();
                    break;
                }
                if ((c == ']' && current == '[') || (c == '}' && current == '{')) {
                    eat();
                    if (open.empty()) return true;
                    current = open.back();
                    open.pop_back();
                    accept_comma = true;
                    continue;
                }
                if (c < 0) return peek_fail(current == '[' ? kEofList : kEofObject);
                if (accept_comma) return peek_fail(current == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
                break;  // the first value of a container follows
            }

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

    bool has_next_element(bool& first, bool& has) {
        int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofList);
        if (c == ']') {
            has = false;
            return true;
        }
        if (first) {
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

    bool end_seq() {
        const int c = parse_whitespace();
        if (c == ']') {
            eat();
            return true;
        }
        if (c == ',') {
            eat();
            return parse_whitespace() == ']' ? peek_fail(kTrailingComma) : peek_fail(kTrailingCharacters);
        }
        return c < 0 ? peek_fail(kEofList) : peek_fail(kTrailingCharacters);
    }

    bool end_map() {
        const int c = parse_whitespace();
        if (c == '}') {
            eat();
            return true;
        }
        if (c == ',') return peek_fail(kTrailingComma);
        return c < 0 ? peek_fail(kEofObject) : peek_fail(kTrailingCharacters);
    }

    bool next_key(bool& first, std::string& key, bool& has) {
        int c = parse_whitespace();
        if (c == '}') {
            has = false;
            return true;
        }
        if (c == ',' && !first) {
            eat();
            c = parse_whitespace();
        } else if (c >= 0) {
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
        if (c == '}') return peek_fail(kTrailingComma);
        if (c < 0) return peek_fail(kEofValue);
        return peek_fail(kKeyMustBeString);
    }

    bool parse_object_colon() {
        const int c = parse_whitespace();
        if (c == ':') {
            eat();
            return true;
        }
        return c < 0 ? peek_fail(kEofObject) : peek_fail(kExpectedColon);
    }

    // A value of the wrong kind: reads it far enough to describe it, then reports
    // "invalid type: {found}, expected {expected}".
    bool invalid_type(std::string_view expected) {
        std::string found;
        Number n;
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
                found = "string " + describe_string(s);
                break;
            }
            case '[': found = "sequence"; break;
            case '{': found = "map"; break;
            default:
                if (!is_digit(peek_or_null())) return peek_fail(kExpectedValue);
                if (!parse_integer(true, n)) return false;
                found = n.describe();
        }
        fail_unpositioned(fmt::format("invalid type: {}, expected {}", found, expected));
        fix_position();
        return false;
    }

    // ---- values ------------------------------------------------------------------------------

    template <class T>
    bool read_value(T& out) {
        if constexpr (std::is_same_v<T, std::string>) {
            return read_string(out);
        } else if constexpr (std::is_same_v<T, bool>) {
            return read_bool(out);
        } else if constexpr (std::is_same_v<T, std::uint8_t>) {
            return read_unsigned(out, "u8");
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            return read_unsigned(out, "u32");
        } else if constexpr (is_optional_v<T>) {
            return read_optional(out);
        } else if constexpr (is_vector_v<T>) {
            return read_list(out);
        } else if constexpr (is_pair_v<T>) {
            return read_pair(out);
        } else if constexpr (UnitEnumType<T>) {
            return read_unit_enum(out);
        } else if constexpr (std::is_same_v<T, TupleMemberKind>) {
            return read_data_enum(out.value, kTupleMemberKindNames, "struct variant");
        } else if constexpr (std::is_same_v<T, TypeConstraint>) {
            return read_data_enum(out.value, kTypeConstraintNames, "struct variant");
        } else if constexpr (std::is_same_v<T, ChannelPayload>) {
            return read_data_enum(out.value, kChannelPayloadNames, "newtype variant");
        } else {
            return read_struct_as<T>(out);
        }
    }

    bool read_string(std::string& out) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        if (c != '"') return invalid_type("a string");
        eat();
        return parse_str(out);
    }

    bool read_bool(bool& out) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        if (c == 't') {
            eat();
            out = true;
            return parse_ident("rue");
        }
        if (c == 'f') {
            eat();
            out = false;
            return parse_ident("alse");
        }
        return invalid_type("a boolean");
    }

    template <class U>
    bool read_unsigned(U& out, std::string_view expected) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        Number n;
        if (c == '-') {
            eat();
            if (!parse_integer(false, n)) return false;
        } else if (is_digit(c)) {
            if (!parse_integer(true, n)) return false;
        } else {
            return invalid_type(expected);
        }
        const auto max = std::numeric_limits<U>::max();
        if (n.kind == Number::Kind::Unsigned && n.u <= max) {
            out = static_cast<U>(n.u);
            return true;
        }
        if (n.kind == Number::Kind::Float) {
            fail_unpositioned(fmt::format("invalid type: {}, expected {}", n.describe(), expected));
        } else {
            fail_unpositioned(fmt::format("invalid value: {}, expected {}", n.describe(), expected));
        }
        fix_position();
        return false;
    }

    template <class T>
    bool read_optional(std::optional<T>& out) {
        if (parse_whitespace() == 'n') {
            eat();
            out.reset();
            return parse_ident("ull");
        }
        out.emplace();
        return read_value(*out);
    }

    template <class T>
    bool read_list(std::vector<T>& out) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        bool ok;
        if (c == '[') {
            if (!enter()) return false;
            eat();
            ok = true;
            bool first = true;
            for (bool has = false; ok;) {
                ok = has_next_element(first, has);
                if (!ok || !has) break;
                out.emplace_back();
                ok = read_value(out.back());
            }
            leave();
            ok = close(ok, [this] { return end_seq(); });
        } else {
            ok = invalid_type("a sequence");
        }
        if (!ok) fix_position();
        return ok;
    }

    bool read_pair(std::pair<std::string, std::string>& out) {
        static constexpr std::string_view kExpected = "a tuple of size 2";
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        bool ok;
        if (c == '[') {
            if (!enter()) return false;
            eat();
            ok = true;
            bool first = true;
            std::string* parts[] = {&out.first, &out.second};
            for (std::size_t k = 0; ok && k < 2; ++k) {
                bool has = false;
                ok = has_next_element(first, has);
                if (ok && !has) ok = fail_unpositioned(fmt::format("invalid length {}, expected {}", k, kExpected));
                if (ok) ok = read_string(*parts[k]);
            }
            leave();
            ok = close(ok, [this] { return end_seq(); });
        } else {
            ok = invalid_type(kExpected);
        }
        if (!ok) fix_position();
        return ok;
    }

    // A record: an object keyed by field names, or an array of the field values in order.
    // `Shape` names the field list when the record is built into a related type (the schema's
    // lists are read into SchemaLists).
    template <class Shape, class R>
    bool read_struct_as(R& out) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        bool ok;
        if (c == '{') {
            if (!enter()) return false;
            eat();
            ok = read_struct_map<Shape>(out);
            leave();
            ok = close(ok, [this] { return end_map(); });
        } else if (c == '[') {
            if (!enter()) return false;
            eat();
            ok = read_struct_seq<Shape>(out);
            leave();
            ok = close(ok, [this] { return end_seq(); });
        } else {
            ok = invalid_type(Fields<Shape>::expecting);
        }
        if (!ok) fix_position();
        return ok;
    }

    template <class Shape, class R>
    bool read_struct_map(R& out) {
        static_assert(Fields<Shape>::count <= 32);
        std::uint32_t seen = 0;
        bool first = true;
        std::string key;
        for (;;) {
            bool has = false;
            if (!next_key(first, key, has)) return false;
            if (!has) break;
            bool matched = false;
            bool ok = true;
            std::size_t index = 0;
            Fields<Shape>::each(out, [&](std::string_view name, auto& field, Absent) {
                const std::size_t i = index++;
                if (matched || name != key) return;
                matched = true;
                if (seen & (1u << i)) {
                    ok = fail_unpositioned(fmt::format("duplicate field `{}`", name));
                    return;
                }
                seen |= 1u << i;
                ok = parse_object_colon() && read_value(field);
            });
            if (!matched) ok = parse_object_colon() && ignore_value();
            if (!ok) return false;
        }
        bool ok = true;
        std::size_t index = 0;
        Fields<Shape>::each(out, [&](std::string_view name, auto&, Absent absent) {
            const std::size_t i = index++;
            if (ok && !(seen & (1u << i)) && absent == Absent::Required) {
                ok = fail_unpositioned(fmt::format("missing field `{}`", name));
            }
        });
        return ok;
    }

    template <class Shape, class R>
    bool read_struct_seq(R& out) {
        bool ok = true;
        bool first = true;
        std::size_t index = 0;
        Fields<Shape>::each(out, [&](std::string_view, auto& field, Absent absent) {
            const std::size_t i = index++;
            if (!ok) return;
            bool has = false;
            ok = has_next_element(first, has);
            if (!ok) return;
            if (has) {
                ok = read_value(field);
            } else if (absent != Absent::Default) {
                const auto n = Fields<Shape>::count;
                ok = fail_unpositioned(fmt::format("invalid length {}, expected {} with {} element{}", i,
                                                   Fields<Shape>::expecting, n, n == 1 ? "" : "s"));
            }
        });
        return ok;
    }

    // ---- enums -------------------------------------------------------------------------------

    template <std::size_t N>
    bool lookup_variant(const std::array<std::string_view, N>& names, const std::string& name, std::size_t& index) {
        for (std::size_t k = 0; k < N; ++k) {
            if (names[k] == name) {
                index = k;
                return true;
            }
        }
        fail_unpositioned(fmt::format("unknown variant `{}`, expected {}", name, one_of(names)));
        fix_position();
        return false;
    }

    // The key of an enum's one-member object.
    template <std::size_t N>
    bool read_variant_key(const std::array<std::string_view, N>& names, std::size_t& index) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofObject);
        if (c == '}') return peek_fail(kExpectedValue);
        if (c != '"') return peek_fail(kKeyMustBeString);
        eat();
        std::string name;
        return parse_str(name) && lookup_variant(names, name, index);
    }

    // The closing brace of an enum's one-member object.
    bool close_variant_object() {
        const int c = parse_whitespace();
        if (c == '}') {
            eat();
            return true;
        }
        return c < 0 ? fail(kEofObject) : fail(kExpectedValue);
    }

    bool read_unit() {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        if (c != 'n') return invalid_type("unit");
        eat();
        return parse_ident("ull");
    }

    template <class E>
    bool read_unit_enum(E& out) {
        const auto& names = UnitEnum<E>::names;
        const int c = parse_whitespace();
        std::size_t index = 0;
        if (c == '{') {
            if (!enter()) return false;
            eat();
            const bool ok = read_variant_key(names, index) && parse_object_colon() && read_unit();
            leave();
            if (!ok || !close_variant_object()) return false;
        } else if (c == '"') {
            eat();
            std::string name;
            if (!parse_str(name) || !lookup_variant(names, name, index)) return false;
        } else {
            return peek_fail(c < 0 ? kEofValue : kExpectedValue);
        }
        out = static_cast<E>(index);
        return true;
    }

    template <class Variant, std::size_t N>
    bool read_data_enum(Variant& out, const std::array<std::string_view, N>& names, std::string_view bare_expected) {
        const int c = parse_whitespace();
        std::size_t index = 0;
        if (c == '{') {
            if (!enter()) return false;
            eat();
            const bool ok =
                read_variant_key(names, index) && parse_object_colon() && read_alternative(out, index, std::make_index_sequence<N>{});
            leave();
            return ok && close_variant_object();
        }
        if (c == '"') {
            eat();
            std::string name;
            if (!parse_str(name) || !lookup_variant(names, name, index)) return false;
            // Every variant carries data, so a bare name is never enough; the position is
            // taken where the enclosing value ends.
            return fail_unpositioned(fmt::format("invalid type: unit variant, expected {}", bare_expected));
        }
        return peek_fail(c < 0 ? kEofValue : kExpectedValue);
    }

    template <class Variant, std::size_t... I>
    bool read_alternative(Variant& out, std::size_t index, std::index_sequence<I...>) {
        bool ok = false;
        (void)((index == I ? (ok = read_payload(out.template emplace<I>()), true) : false) || ...);
        return ok;
    }

    template <class Alt>
    bool read_payload(Alt& alt) {
        if constexpr (std::is_same_v<Alt, ChannelPayload::Type>) {
            return read_value(alt.type_name);
        } else if constexpr (std::is_same_v<Alt, ChannelPayload::Scalar>) {
            return read_value(alt.pg_type);
        } else if constexpr (std::is_same_v<Alt, ChannelPayload::Object>) {
            return read_value(alt.fields);
        } else {
            return read_struct_as<Alt>(alt);
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
    int depth_ = kDepthBudget;
    std::optional<Error> err_;
};

}  // namespace

std::expected<SchemaDescriptor, std::string> from_json(std::string_view text) {
    return Reader(text).read_schema();
}

}  // namespace zorva::schema
