/*
 * Writes doubles as text in several layouts and reads them back. Writing deals with NaN, the sign
 * and infinity first, reduces the rest to its shortest digits and a decimal exponent, and lets the
 * layout decide where the point goes. Reading leaves the grammar to std::from_chars and works out
 * for itself whether an out-of-range number was too large or too small.
 */
#include "common/text/float_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace zorva::text {
namespace {

// The shortest round-trip digits of a finite magnitude (no sign, no point, never empty) and the
// decimal exponent of the first digit.
struct ShortestDigits {
    // The shortest round trip of a double takes at most 17 digits, so 20 leaves room; count, not a
    // terminator, gives the length.
    char digits[20];
    int count;
    int exponent;
};

ShortestDigits shortest_digits(double magnitude) {
    char buf[40];
    // Scientific form without a precision is the shortest round trip: "d.ddde±XX".
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    ShortestDigits out{};
    const char* p = buf;
    for (; p != res.ptr && *p != 'e'; ++p)
        if (*p != '.') out.digits[out.count++] = *p;
    if (p != res.ptr) {
        ++p;  // 'e'
        // std::from_chars rejects a leading plus, so "e+16" must lose it; a minus is read as part
        // of the number.
        if (*p == '+') ++p;
        std::from_chars(p, res.ptr, out.exponent);
    }
    return out;
}

void append_positional(std::string& out, const ShortestDigits& d, bool whole_fraction) {
    const int int_digits = d.exponent + 1;
    const std::string_view digits(d.digits, static_cast<std::size_t>(d.count));
    // The value is below 1: 0.00025 has digits "25" and exponent -4, so int_digits is -3 and three
    // zeros go between the point and the digits.
    if (int_digits <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-int_digits), '0');
        out += digits;
        return;
    }
    // No digit falls behind the point: 1200 has digits "12" and exponent 3, so int_digits is 4 and
    // two zeros fill up the whole part.
    if (int_digits >= d.count) {
        out += digits;
        out.append(static_cast<std::size_t>(int_digits - d.count), '0');
        if (whole_fraction) out += ".0";
        return;
    }
    out += digits.substr(0, static_cast<std::size_t>(int_digits));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(int_digits));
}

void append_scientific(std::string& out, const ShortestDigits& d) {
    out += d.digits[0];
    if (d.count > 1) {
        out += '.';
        out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
    }
    out += 'e';
    // The exponent of a finite double needs at most four characters, as in "-324".
    char buf[8];
    const auto res = std::to_chars(buf, buf + sizeof buf, d.exponent);
    out.append(buf, res.ptr);
}

// Positional with ".0" while the exponent of the first digit lies in [lo, hi], scientific
// beyond. Zero has exponent 0 and is always positional.
void append_switching(std::string& out, const ShortestDigits& d, int lo, int hi) {
    if (d.exponent >= lo && d.exponent <= hi) {
        append_positional(out, d, true);
    } else {
        append_scientific(out, d);
    }
}

}  // namespace

void append_float(std::string& out, double v, FloatLayout layout) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    // Tests the sign bit rather than comparing with zero, so that -0.0 keeps its minus.
    if (std::signbit(v)) out += '-';
    if (std::isinf(v)) {
        out += "inf";
        return;
    }
    const ShortestDigits d = shortest_digits(std::fabs(v));
    switch (layout) {
        case FloatLayout::Plain: append_positional(out, d, false); return;
        case FloatLayout::PlainFraction: append_positional(out, d, true); return;
        case FloatLayout::Debug: append_switching(out, d, -4, 15); return;
        case FloatLayout::Json: append_switching(out, d, -5, 15); return;
        case FloatLayout::Scientific: append_scientific(out, d); return;
    }
}

std::string float_text(double v, FloatLayout layout) {
    std::string out;
    append_float(out, v, layout);
    return out;
}

std::optional<double> read_float(std::string_view text) noexcept {
    if (text.empty()) return std::nullopt;
    const char* last = text.data() + text.size();
    double v = 0;
    const auto res = std::from_chars(text.data(), last, v, std::chars_format::general);
    // The end is checked before the range error: an out-of-range number still reports where its
    // text ended, so "1e999x" is refused here and does not become an infinity.
    if (res.ptr != last) return std::nullopt;
    if (res.ec == std::errc()) return v;
    if (res.ec != std::errc::result_out_of_range) return std::nullopt;
    // Out of range either way: the decimal exponent of the first significant digit tells which.
    const bool negative = text.front() == '-';
    const std::string_view unsigned_text = negative ? text.substr(1) : text;
    const std::size_t e = unsigned_text.find_first_of("eE");
    const std::string_view mantissa = unsigned_text.substr(0, e);
    std::int64_t exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = unsigned_text.substr(e + 1);
        const bool negative_exponent = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        // Past a billion the exact exponent no longer matters.
        for (const char c : digits) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
        if (negative_exponent) exponent = -exponent;
    }
    const std::size_t point = mantissa.find('.');
    const auto int_digits = static_cast<std::int64_t>(point == std::string_view::npos ? mantissa.size() : point);
    const std::size_t first = mantissa.find_first_of("123456789");
    // In "0.001e400" the point is at 1 and the first nonzero digit at 4, so that digit has
    // exponent 1 - 4 = -3, and -3 + 400 > 0 means too large. "1e-400" gives 0 - 400, hence zero.
    const bool large = first != std::string_view::npos &&
                       (static_cast<std::int64_t>(first) < int_digits
                            ? int_digits - static_cast<std::int64_t>(first) - 1
                            : int_digits - static_cast<std::int64_t>(first)) + exponent > 0;
    const double magnitude = large ? HUGE_VAL : 0.0;
    return negative ? -magnitude : magnitude;
}

}  // namespace zorva::text
