/*
 * Turns the text of a SQL constant into one spelling for its type, so that two ways of writing a
 * value compare equal as strings. constant_value_text picks a reader by the type's name: the
 * integers go through read_sql_integer and a range check, the other known types through readers of
 * their own. A reader answers nullopt for text it does not take, which is a different answer from
 * an empty string. negated_value_text expects what constant_value_text printed, not raw input.
 * Nothing is kept between calls.
 */
#include "core/diff/sql_constants.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "common/sql_lexer.hpp"
#include "common/text/ascii.hpp"
#include "common/text/float_text.hpp"
#include "common/text/integer.hpp"

namespace zorva::diff {
namespace sql_constants_detail {

using text::equals_ignoring_ascii_case;
using text::is_digit;

// Digits in `base` with single underscores between them, appended to `digits`; false for
// anything else (an underscore first, last or doubled, no digit at all).
bool read_digits(std::string_view s, int base, std::string& digits) {
    // Refusing a leading underscore here means s[i - 1] below is read only with i at 1 or more.
    // `1_000` appends 1000; `1__0` is refused at the second underscore, by which time the 1 has
    // been appended, so after false `digits` holds a part of the number.
    if (s.empty() || s.front() == '_' || s.back() == '_') return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_') {
            if (s[i - 1] == '_') return false;
            continue;
        }
        const int v = text::hex_value(s[i]);
        if (v < 0 || v >= base) return false;
        digits += s[i];
    }
    return true;
}

// The base a 0x, 0o or 0b prefix names, 10 without one; the prefix is taken off.
int radix(std::string_view& s) {
    // A prefix needs a digit behind it: a bare `0x` keeps its two characters and base 10, and the
    // digit readers then refuse it at the x.
    if (s.size() > 2 && s[0] == '0') {
        // Setting this bit folds an ASCII capital to its small letter, so 0X1F and 0x1F take the
        // same path.
        const char p = static_cast<char>(s[1] | 0x20);
        const int base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
        if (base != 10) s.remove_prefix(2);
        return base;
    }
    return 10;
}

// True for an empty string as well.
bool all_zero(std::string_view digits) { return digits.find_first_not_of('0') == std::string_view::npos; }

// The sign is taken off first and put back by negating the double, which keeps -0 apart from 0 and
// gives both infinities from one case.
std::optional<std::string> float_value_text(std::string_view input, bool single) {
    std::string_view s = text::trim_ascii_space(input);
    const bool negative = s.starts_with('-');
    if (s.starts_with('-') || s.starts_with('+')) s.remove_prefix(1);
    double v = 0;
    if (equals_ignoring_ascii_case(s, "infinity") || equals_ignoring_ascii_case(s, "inf")) {
        v = std::numeric_limits<double>::infinity();
    } else if (equals_ignoring_ascii_case(s, "nan")) {
        v = std::numeric_limits<double>::quiet_NaN();
    } else {
        // One sign is off already; a second one, as in `+-1`, is refused here and not left to
        // read_float.
        if (s.empty() || s.starts_with('-') || s.starts_with('+')) return std::nullopt;
        const auto read = text::read_float(s);
        // An infinity is taken only when spelled as a word: digits too large for a double, such as
        // 1e999, are refused.
        if (!read || std::isinf(*read) || std::isnan(*read)) return std::nullopt;
        v = *read;
        if (single) {
            // Tested before the cast, because converting a double outside float's range is
            // undefined. The cast then rounds, so that two texts naming the same float print
            // alike.
            if (std::abs(v) > std::numeric_limits<float>::max()) return std::nullopt;
            v = static_cast<float>(v);
        }
    }
    return text::float_text(negative ? -v : v, text::FloatLayout::Scientific);
}

std::optional<std::string> boolean_value_text(std::string_view input) {
    std::string s(text::trim_ascii_space(input));
    for (char& c : s) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    // The empty text is a prefix of every word, so without this line it would read as true.
    if (s.empty()) return std::nullopt;
    // Any prefix of these, and on and off from two letters on, as boolean's input reads them.
    const auto prefix_of = [&](std::string_view word) { return word.starts_with(s); };
    // A lone `o` begins both on and off, so it matches neither; `of` is enough for false.
    if (s == "1" || prefix_of("true") || prefix_of("yes") || (s.size() >= 2 && s == "on")) return std::string("true");
    if (s == "0" || prefix_of("false") || prefix_of("no") || (s.size() >= 2 && prefix_of("off"))) return std::string("false");
    return std::nullopt;
}

// A relation's name as regclass reads it: its parts as the scanner reads names, public as the
// schema where none is written (the catalogue leaves out a schema on its search path).
std::optional<std::string> relation_value_text(std::string_view input) {
    // Names and dots alternate: the loop header reads a name, the end of the body reads the dot
    // after it. `Public."My T"` gives the parts public and My T, and the text `6:public.My T`.
    std::vector<std::string> parts;
    sql::SqlLexer lexer(input);
    std::string scratch;
    for (auto t = lexer.next(); t; t = lexer.next()) {
        if (t->is(sql::Lexeme::Kind::QuotedName)) {
            const auto name = sql::lexeme_text(input, *t, scratch);
            if (!name) return std::nullopt;
            parts.emplace_back(*name);
        } else if (t->is(sql::Lexeme::Kind::Word)) {
            std::string part(t->text(input));
            for (char& c : part) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            parts.push_back(std::move(part));
        } else if (t->is(sql::Lexeme::Kind::Number) && parts.empty() && !lexer.peek()) {
            // Taken only as the sole token. The names' form below has a colon after its leading
            // number and this has none, so the two cannot be equal.
            return std::string(t->text(input));  // an oid
        } else {
            return std::nullopt;
        }
        t = lexer.next();
        if (!t) break;
        if (!sql::is_symbol(input, *t, ".")) return std::nullopt;
        // A dot with no name behind it would otherwise end the loop with one part, and `public.`
        // would read as a relation named public.
        if (!lexer.peek()) return std::nullopt;
    }
    if (parts.empty() || parts.size() > 2 || lexer.comment_unterminated()) return std::nullopt;
    if (parts.size() == 1) parts.insert(parts.begin(), "public");
    // The schema's length goes in front because a quoted name may hold a dot: "a.b".c gives
    // `3:a.b.c` and a."b.c" gives `1:a.b.c`, which would be one text without it.
    return std::to_string(parts[0].size()) + ":" + parts[0] + "." + parts[1];
}

// An integer type and the lowest and highest values it holds, both included.
struct IntegerRange {
    std::string_view type;
    std::int64_t min;
    std::int64_t max;
};

constexpr IntegerRange kIntegers[] = {
    {"smallint", std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()},
    {"integer", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    {"bigint", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()},
};

// Null for a type that is not an integer, which is how the callers choose their branch. The match
// is exact, so an alias such as int4 is not found.
const IntegerRange* integer_range(std::string_view type) {
    for (const auto& r : kIntegers) {
        if (r.type == type) return &r;
    }
    return nullptr;
}

}  // namespace sql_constants_detail

using namespace sql_constants_detail;

// Builds an unsigned magnitude and applies the sign last, since the lowest int64 has a magnitude
// one above the highest.
std::optional<std::int64_t> read_sql_integer(std::string_view input) noexcept {
    std::string_view s = text::trim_ascii_space(input);
    const bool negative = s.starts_with('-');
    if (s.starts_with('-') || s.starts_with('+')) s.remove_prefix(1);
    const auto base = static_cast<std::uint64_t>(radix(s));
    if (s.empty() || s.front() == '_' || s.back() == '_') return std::nullopt;
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_') {
            if (s[i - 1] == '_') return std::nullopt;
            continue;
        }
        const int digit = text::hex_value(s[i]);
        if (digit < 0 || static_cast<std::uint64_t>(digit) >= base) return std::nullopt;
        const auto v = static_cast<std::uint64_t>(digit);
        // The test `magnitude * base + v > kLimit` turned round so that nothing can wrap. In base
        // 10, at 922337203685477580, a next digit of 8 is still taken and reaches kLimit exactly,
        // while 9 is refused.
        if (magnitude > (kLimit - v) / base) return std::nullopt;
        magnitude = magnitude * base + v;
    }
    // kLimit itself does not fit in an int64, so its negative is named outright and not made by a
    // cast and a minus.
    if (negative) return magnitude == kLimit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    if (magnitude == kLimit) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// Works on decimal digits as text, so no precision is lost: the digits on both sides of the point
// go into one string, and the point is set anew from the exponent.
std::optional<std::string> numeric_value_text(std::string_view input) {
    std::string_view s = text::trim_ascii_space(input);
    bool negative = s.starts_with('-');
    const bool signed_text = s.starts_with('-') || s.starts_with('+');
    if (signed_text) s.remove_prefix(1);
    // NaN is refused with a sign, while the infinities take either one.
    if (equals_ignoring_ascii_case(s, "nan")) return signed_text ? std::nullopt : std::optional<std::string>("NaN");
    if (equals_ignoring_ascii_case(s, "infinity") || equals_ignoring_ascii_case(s, "inf")) {
        return std::string(negative ? "-Infinity" : "Infinity");
    }
    std::string digits;
    std::int64_t fraction = 0;
    std::int64_t exponent = 0;
    // radix cuts the prefix from a copy only; read_sql_integer needs the whole input, since it
    // reads the sign and prefix itself.
    if (std::string_view rest = s; radix(rest) != 10) {
        const auto value = read_sql_integer(input);
        if (!value) return std::nullopt;
        std::string out;
        text::append_int(out, *value);
        return out;
    }
    const std::size_t e = s.find_first_of("eE");
    std::string_view mantissa = s.substr(0, e);
    if (e != std::string_view::npos) {
        std::string_view power = s.substr(e + 1);
        const bool negative_power = power.starts_with('-');
        if (power.starts_with('-') || power.starts_with('+')) power.remove_prefix(1);
        // At most six digits keep the sum below a million, far from overflow; the range proper is
        // tested further down.
        if (power.empty() || power.size() > 6) return std::nullopt;
        for (const char c : power) {
            if (!is_digit(c)) return std::nullopt;
            exponent = exponent * 10 + (c - '0');
        }
        if (negative_power) exponent = -exponent;
    }
    const std::size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const std::string_view part = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    // `.5` and `5.` both pass; a point alone does not.
    if (whole.empty() && part.empty()) return std::nullopt;
    if (!whole.empty() && !read_digits(whole, 10, digits)) return std::nullopt;
    if (!part.empty() && !read_digits(part, 10, digits)) return std::nullopt;
    // read_digits dropped the underscores, so they must not count here either: 1.2_5 has two
    // fraction digits.
    for (const char c : part) fraction += c == '_' ? 0 : 1;
    // numeric holds at most about a thousand digits of exponent either way.
    if (exponent > 2000 || exponent < -2000) return std::nullopt;
    // For 1.50e1 the digits are 150, fraction is 2 and exponent 1, so shift is -1: one digit stays
    // behind the point, giving 15.0. For 1e3 shift is 3 and three zeros are appended.
    const std::int64_t shift = exponent - fraction;
    std::string whole_digits;
    std::string fraction_digits;
    if (shift >= 0) {
        whole_digits = digits + std::string(static_cast<std::size_t>(shift), '0');
    } else {
        const auto scale = static_cast<std::size_t>(-shift);
        // Too few digits to reach the point: 5e-3 has one digit and a scale of 3, so two zeros go
        // in front, the whole part stays empty and becomes 0 below, giving 0.005.
        if (digits.size() <= scale) {
            fraction_digits = std::string(scale - digits.size(), '0') + digits;
        } else {
            whole_digits = digits.substr(0, digits.size() - scale);
            fraction_digits = digits.substr(digits.size() - scale);
        }
    }
    // Only the whole part loses its zeros. Those at the end of the fraction are numeric's scale
    // and are printed, so 1.5 and 1.50 keep different texts.
    const std::size_t first = whole_digits.find_first_not_of('0');
    whole_digits = first == std::string::npos ? std::string("0") : whole_digits.substr(first);
    if (all_zero(digits)) negative = false;
    std::string out = negative ? "-" : "";
    out += whole_digits;
    if (!fraction_digits.empty()) out += "." + fraction_digits;
    return out;
}

std::optional<std::string> constant_value_text(std::string_view type, std::string_view input) {
    if (const IntegerRange* range = integer_range(type)) {
        const auto value = read_sql_integer(input);
        // The reader knows only 64 bits, so the type's own bounds are tested here: 40000 is a
        // value of integer and none of smallint.
        if (!value || *value < range->min || *value > range->max) return std::nullopt;
        std::string out;
        text::append_int(out, *value);
        return out;
    }
    if (type == "numeric") return numeric_value_text(input);
    if (type == "double precision") return float_value_text(input, false);
    if (type == "real") return float_value_text(input, true);
    if (type == "boolean") return boolean_value_text(input);
    if (type == "regclass") return relation_value_text(input);
    return std::string(input);
}

std::optional<std::string> negated_value_text(std::string_view type, std::string_view value) {
    if (const IntegerRange* range = integer_range(type)) {
        const auto v = text::parse_int64(value);
        // The lowest int64 is ruled out first, as negating it overflows. The bounds then catch the
        // narrower types: -32768 has no counterpart in smallint.
        if (!v || *v == std::numeric_limits<std::int64_t>::min() || -*v < range->min || -*v > range->max) return std::nullopt;
        std::string out;
        text::append_int(out, -*v);
        return out;
    }
    if (type == "numeric") {
        if (value == "NaN") return std::string(value);
        if (value.starts_with('-')) return std::string(value.substr(1));
        // A value with no character but zeros and the point gets no minus, in keeping with
        // numeric_value_text, while Infinity does get one.
        const auto digits = value.find_first_not_of("0.");
        return digits == std::string_view::npos ? std::string(value) : "-" + std::string(value);
    }
    if (type == "double precision" || type == "real") {
        const auto v = text::read_float(value);
        if (!v) return std::nullopt;
        // A zero changes its sign here, unlike numeric's.
        return text::float_text(-*v, text::FloatLayout::Scientific);
    }
    return std::nullopt;
}

}  // namespace zorva::diff
