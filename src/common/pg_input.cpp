/*
 * Judges whether texts have the form and range that PostgreSQL's numeric, float, uuid, bytea and
 * date/time types take, without asking a server. The numeric, uuid and date readers move an index
 * through the text and accept it only when the index reaches the end. read_numeric_input settles
 * words, prefixed integers and underscores itself and hands a plain decimal to read_numeric.
 * refuses_date_time lets read_fields split the text and then weighs the ranges; a date it cannot
 * split is not refused, while an unreadable number gives none.
 */
#include "common/pg_input.hpp"

#include <charconv>
#include <limits>

#include "common/text/ascii.hpp"

namespace zorva::pg_input {
namespace {

// numeric's limits: its weight (base-10000 digits before the point) and its display scale.
constexpr std::int64_t kMaxLeadingExponent = 131071;
constexpr std::int64_t kMaxScale = 16383;
// numeric refuses an exponent past this as bad syntax.
constexpr std::int64_t kMaxExponent = std::numeric_limits<std::int32_t>::max() / 2;

// Takes the longest run of digits at i and leaves i just past it; with no digit there the view is
// empty and i stays.
std::string_view digits_at(std::string_view text, std::size_t& i) noexcept {
    const std::size_t start = i;
    while (i < text.size() && text::is_digit(text[i])) ++i;
    return text.substr(start, i - start);
}

// A field of `min` to `max` digits at `i`, moved past; none when the text has fewer or more.
std::optional<std::int64_t> field(std::string_view text, std::size_t& i, std::size_t min, std::size_t max) noexcept {
    // A copy of the index, written back only on success, so that after a failed field the caller
    // can try another form from the same place.
    std::size_t j = i;
    const std::string_view digits = digits_at(text, j);
    // The run is read whole before its length is judged: with one or two digits allowed, "123"
    // gives none, not 12. The callers allow at most 10 digits, so v cannot overflow.
    if (digits.size() < min || digits.size() > max) return std::nullopt;
    std::int64_t v = 0;
    for (const char c : digits) v = v * 10 + (c - '0');
    i = j;
    return v;
}

bool leap(std::int64_t year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table and must be 1 to 12; refuses_date_time tests it earlier in the same
// || condition, which stops before this call.
std::int64_t days_in_month(std::int64_t year, std::int64_t month) noexcept {
    constexpr std::int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// The date, time and zone of an ISO 8601 text, as far as it has them.
struct Fields {
    bool has_date = false;
    std::int64_t year = 0, month = 0, day = 0;
    bool has_time = false;
    std::int64_t hour = 0, minute = 0, second = 0;
    bool fraction = false;  // the second has a fraction of a microsecond or more
    std::int64_t zone_hour = 0, zone_minute = 0, zone_second = 0;
};

// Splits the text without judging ranges: month 13 or hour 25 comes back as read. None means a
// form not known here, such as "2024-05-01T" with no time after it.
std::optional<Fields> read_fields(std::string_view text) noexcept {
    text = text::trim_ascii_space(text);
    Fields f;
    std::size_t i = 0;
    const auto at = [&](char c) { return i < text.size() && text[i] == c; };
    // Only four or more digits with a '-' after them start a date; "12:30" fails the field and is
    // read as a bare time.
    if (auto year = field(text, i, 4, 10); year && at('-')) {
        f.has_date = true;
        f.year = *year;
        ++i;
        const auto month = field(text, i, 1, 2);
        if (!month || !at('-')) return std::nullopt;
        ++i;
        const auto day = field(text, i, 1, 2);
        if (!day) return std::nullopt;
        f.month = *month;
        f.day = *day;
        if (i == text.size()) return f;
        if (at('T') || at('t')) {
            ++i;
        } else if (at(' ')) {
            while (at(' ')) ++i;
        } else {
            return std::nullopt;
        }
    } else {
        // Four to ten digits without a hyphen have already moved i, so the time is read from the
        // start again.
        i = 0;
    }
    const auto hour = field(text, i, 1, 2);
    if (!hour || !at(':')) return std::nullopt;
    ++i;
    const auto minute = field(text, i, 1, 2);
    if (!minute) return std::nullopt;
    f.has_time = true;
    f.hour = *hour;
    f.minute = *minute;
    if (at(':')) {
        ++i;
        const auto second = field(text, i, 1, 2);
        if (!second) return std::nullopt;
        f.second = *second;
        if (at('.')) {
            ++i;
            // The run may be empty: "12:30:15." counts as having no fraction.
            const std::string_view digits = digits_at(text, i);
            // What rounds to a whole microsecond or less is left to the server.
            f.fraction = digits.substr(0, 6).find_first_not_of('0') != std::string_view::npos;
        }
    }
    if (at('Z') || at('z')) {
        ++i;
    } else if (at('+') || at('-')) {
        ++i;
        // +5, +05, +0530, +05:30, +053015, +05:30:15
        std::size_t j = i;
        const std::string_view digits = digits_at(text, j);
        // One digit is an hour, more are pairs: "0530" gives hour 5 and minute 30, while three or
        // five digits do not split. The sign is not kept, as only the size of the offset is
        // judged.
        if (const std::size_t n = digits.size(); n != 1 && n != 2 && n != 4 && n != 6) return std::nullopt;
        const auto pair = [&digits](std::size_t k) { return (digits[k] - '0') * 10 + (digits[k + 1] - '0'); };
        if (digits.size() == 1) {
            f.zone_hour = digits[0] - '0';
        } else {
            f.zone_hour = pair(0);
            if (digits.size() >= 4) f.zone_minute = pair(2);
            if (digits.size() == 6) f.zone_second = pair(4);
        }
        i = j;
        // Colon parts may follow only an hour of one or two digits. After "0530" a ":15" stays
        // unread, and the check for the end of the text gives none.
        if (digits.size() <= 2) {
            const auto part = [&](std::int64_t& out) {
                if (!at(':')) return false;
                ++i;
                const auto v = field(text, i, 2, 2);
                if (!v) return false;
                out = *v;
                return true;
            };
            if (i < text.size() && !part(f.zone_minute)) return std::nullopt;
            if (i < text.size() && !part(f.zone_second)) return std::nullopt;
        }
    }
    if (i != text.size()) return std::nullopt;
    return f;
}

}  // namespace

std::optional<NumericText> read_numeric(std::string_view text) noexcept {
    text = text::trim_ascii_space(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::string_view whole = digits_at(text, i);
    std::string_view fraction;
    if (i < text.size() && text[i] == '.') {
        ++i;
        fraction = digits_at(text, i);
    }
    // "5." and ".5" pass; a lone point or sign does not.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    std::int64_t exponent = 0;
    bool exponent_fits = true;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative_exponent = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative_exponent = text[i++] == '-';
        const std::string_view digits = digits_at(text, i);
        if (digits.empty()) return std::nullopt;
        for (const char c : digits) {
            exponent = exponent * 10 + (c - '0');
            // Clamping at each digit keeps the next product far inside 64 bits however long the
            // exponent is, while the loop still moves through every digit. The text then counts as
            // a number that does not fit, not as malformed.
            if (exponent > kMaxExponent) {
                exponent_fits = false;
                exponent = kMaxExponent;
            }
        }
        if (negative_exponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;

    NumericText out;
    // The exponent moves the point: "1.50e1" keeps 2 - 1 = 1 digit and "1.5e-3" keeps 1 + 3 = 4.
    // An exponent larger than the fraction gives 0, not a negative scale.
    out.scale = std::max<std::int64_t>(0, static_cast<std::int64_t>(fraction.size()) - exponent);
    // The decimal exponent of the first digit that is not zero.
    std::optional<std::int64_t> leading;
    // In "0120" k is 1, so the exponent is 4 - 1 - 1 = 2; in ".05" f is 1, which gives -2. A zero
    // value leaves this empty, so "0e200000" still fits.
    if (const std::size_t k = whole.find_first_not_of('0'); k != std::string_view::npos) {
        leading = static_cast<std::int64_t>(whole.size() - k) - 1 + exponent;
    } else if (const std::size_t f = fraction.find_first_not_of('0'); f != std::string_view::npos) {
        leading = -static_cast<std::int64_t>(f) - 1 + exponent;
    }
    out.fits = exponent_fits && out.scale <= kMaxScale && (!leading || *leading <= kMaxLeadingExponent);
    if (!out.fits || out.scale != 0) return out;
    if (!leading) {
        out.integer = 0;
        return out;
    }
    // Below 19 the value has at most 19 digits, which an unsigned 64-bit integer holds, so the
    // loops below cannot wrap. A larger number still fits numeric but comes back without
    // `integer`.
    if (*leading >= 19) return out;
    // Every digit, then as many zeros as the exponent adds past the fraction.
    std::uint64_t u = 0;
    for (const char c : whole) u = u * 10 + static_cast<std::uint64_t>(c - '0');
    for (const char c : fraction) u = u * 10 + static_cast<std::uint64_t>(c - '0');
    // For "1.5e3" u is 15 here and z takes the values 1 and 2, which makes 1500.
    for (std::int64_t z = static_cast<std::int64_t>(fraction.size()); z < exponent; ++z) u *= 10;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative && u <= max) out.integer = static_cast<std::int64_t>(u);
    // The lowest 64-bit value has a magnitude of max + 1, which no signed 64-bit integer holds, so
    // it is given directly instead of by negation.
    if (negative && u <= max + 1) out.integer = u == max + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(u);
    return out;
}

std::optional<NumericInput> read_numeric_input(std::string_view text) noexcept {
    using Kind = NumericInput::Kind;
    text = text::trim_ascii_space(text);
    const bool sign = !text.empty() && (text.front() == '+' || text.front() == '-');
    const std::string_view unsigned_part = text.substr(sign ? 1 : 0);
    // Past the end this gives '\0', which is neither digit, point nor underscore, so looking ahead
    // needs no bounds check.
    const auto at = [&unsigned_part](std::size_t k) { return k < unsigned_part.size() ? unsigned_part[k] : '\0'; };
    // What cannot begin a number is one of the words or nothing; an empty text or a lone sign also
    // comes here and gives none.
    if (!text::is_digit(at(0)) && at(0) != '.') {
        // NaN takes no sign.
        if (!sign && text::equals_ignoring_ascii_case(unsigned_part, "NaN")) return NumericInput{.kind = Kind::NaN};
        if (text::equals_ignoring_ascii_case(unsigned_part, "Infinity") ||
            text::equals_ignoring_ascii_case(unsigned_part, "inf")) {
            return NumericInput{.kind = Kind::Infinity};
        }
        return std::nullopt;
    }
    // An underscore stands between two digits of the base, and only there.
    const auto digits_of = [&](std::size_t from, auto is_digit) {
        // At least one digit must follow the prefix: "0x" alone is no number.
        if (from >= unsigned_part.size()) return false;
        for (std::size_t k = from; k < unsigned_part.size(); ++k) {
            const char c = unsigned_part[k];
            if (c == '_') {
                if (!is_digit(at(k + 1)) || k == from) return false;
            } else if (!is_digit(c)) {
                return false;
            }
        }
        return true;
    };
    if (at(0) == '0' && at(1) != '\0' && std::string_view("xXoObB").find(at(1)) != std::string_view::npos) {
        // Setting this bit turns an ASCII capital into its small letter, so "0X" and "0x" share a
        // branch.
        const char base = static_cast<char>(at(1) | 0x20);
        const auto hex = [](char c) { return text::hex_value(c) >= 0; };
        const auto octal = [](char c) { return c >= '0' && c <= '7'; };
        const auto binary = [](char c) { return c == '0' || c == '1'; };
        // After the prefix an underscore may come first, before a digit.
        const std::size_t first = at(2) == '_' ? 3 : 2;
        const bool read = base == 'x' ? digits_of(first, hex) : base == 'o' ? digits_of(first, octal) : digits_of(first, binary);
        if (!read) return std::nullopt;
        return NumericInput{};
    }
    // read_numeric knows no underscores, so it gets a copy without them: "1_000.5" becomes
    // "1000.5", while "1__0" and "1_.5" give none. The sign is left out too, as neither fits nor
    // scale depends on it.
    std::string plain;
    for (std::size_t k = 0; k < unsigned_part.size(); ++k) {
        const char c = unsigned_part[k];
        if (c != '_') {
            plain += c;
            continue;
        }
        if (k == 0 || !text::is_digit(unsigned_part[k - 1]) || !text::is_digit(at(k + 1))) return std::nullopt;
    }
    const auto number = read_numeric(plain);
    if (!number) return std::nullopt;
    return NumericInput{.kind = Kind::Number, .fits = number->fits, .scale = number->scale};
}

bool float_holds(std::string_view json_number, bool single) noexcept {
    const char* first = json_number.data();
    const char* last = first + json_number.size();
    // v serves only to choose the type. Only an out-of-range result gives false, so the text must
    // already be a well-formed JSON number. 1e39 is too large for a float but not for a double.
    const auto read = [&](auto v) { return std::from_chars(first, last, v).ec != std::errc::result_out_of_range; };
    return single ? read(0.0F) : read(0.0);
}

bool is_uuid(std::string_view text) noexcept {
    std::size_t i = 0;
    const bool braces = !text.empty() && text.front() == '{';
    if (braces) ++i;
    // Sixteen bytes of two digits each. Counting from 0, a hyphen may follow the odd bytes up to
    // 13, so one after the last digit is left over and fails the final comparison.
    for (int byte = 0; byte < 16; ++byte) {
        if (i + 2 > text.size()) return false;
        if (text::hex_value(static_cast<unsigned char>(text[i])) < 0 ||
            text::hex_value(static_cast<unsigned char>(text[i + 1])) < 0) {
            return false;
        }
        i += 2;
        if (i < text.size() && text[i] == '-' && byte % 2 == 1 && byte < 15) ++i;
    }
    if (braces) {
        if (i >= text.size() || text[i] != '}') return false;
        ++i;
    }
    return i == text.size();
}

std::optional<std::string_view> bytea_refusal(std::string_view text) noexcept {
    if (text.starts_with("\\x")) {
        for (std::size_t i = 2; i < text.size();) {
            // White space is skipped only where a pair would begin: "\x12 34" passes, but in "\x1
            // 2" the blank stands as a second digit and is refused.
            if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r') {
                ++i;
                continue;
            }
            const bool pair = i + 1 < text.size();
            if (text::hex_value(static_cast<unsigned char>(text[i])) < 0 ||
                (pair && text::hex_value(static_cast<unsigned char>(text[i + 1])) < 0)) {
                return "a character that is no hexadecimal digit";
            }
            if (!pair) return "an odd number of hexadecimal digits";
            i += 2;
        }
        return std::nullopt;
    }
    const auto octal = [&text](std::size_t at, char last) {
        return at < text.size() && text[at] >= '0' && text[at] <= last;
    };
    for (std::size_t i = text.find('\\'); i != std::string_view::npos; i = text.find('\\', i)) {
        // The first digit stops at 3 because \377 is 255, the largest byte; \400 is refused.
        if (octal(i + 1, '3') && octal(i + 2, '7') && octal(i + 3, '7')) {
            i += 4;
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            // Steps over both backslashes, so that the second is not taken for the start of
            // another escape.
            i += 2;
        } else {
            return "a backslash followed by neither a backslash nor three octal digits from 000 to 377";
        }
    }
    return std::nullopt;
}

bool refuses_date_time(std::string_view text, DateTime type) noexcept {
    const auto fields = read_fields(text);
    if (!fields) return false;
    const Fields& f = *fields;
    // A bare time for a type with a date, or a date for Time, is left to the server.
    if (f.has_date == (type == DateTime::Time)) return false;
    if (f.has_date) {
        if (f.year == 0 || f.month < 1 || f.month > 12 || f.day < 1 || f.day > days_in_month(f.year, f.month)) {
            return true;
        }
        // The last years: 5874897 for a date, 294276 for a timestamp, which an offset may
        // still bring back into range.
        const std::int64_t last = type == DateTime::Date ? 5874897 : type == DateTime::Timestamp ? 294276 : 294277;
        if (f.year > last) return true;
    }
    if (f.has_time) {
        // 24 and 60 pass here and are narrowed by the next two tests: 24:00:00 and 23:59:60 are
        // let through, 24:00:01 and 23:59:60.5 are refused.
        if (f.hour > 24 || f.minute > 59 || f.second > 60) return true;
        if (f.hour == 24 && (f.minute > 0 || f.second > 0 || f.fraction)) return true;
        if (f.second == 60 && f.fraction) return true;
    }
    // Without a zone these are all 0 and refuse nothing. An offset of 15:59:59 passes with either
    // sign, 16:00 does not.
    return f.zone_hour >= 16 || f.zone_minute > 59 || f.zone_second > 59;
}

}  // namespace zorva::pg_input
