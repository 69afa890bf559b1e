/*
 * Converts NUMERIC values by moving decimal digits between text and base-10000 groups, so no value
 * passes through a float. The binary body is four 16-bit header fields (group count, weight, sign,
 * dscale) followed by the groups, high byte first. Weight is the power of 10000 of the first
 * group: 12345.67 is groups 1, 2345, 6700 with weight 1 and dscale 2. decode validates the header
 * and groups before it prints; encode normalises the text to a digit string and a power of ten,
 * splits that at the decimal point and cuts both sides into groups. No state is kept between
 * calls.
 */
#include "pgcon/numeric.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "common/text/integer.hpp"
#include "common/text/white_space.hpp"

namespace zorva::pgcon::numeric {
namespace {

// The sign word also marks the special values. kPositive is the only one of these that is zero,
// which lets encode use zero for "no special value found".
constexpr std::uint16_t kPositive = 0x0000;
constexpr std::uint16_t kNegative = 0x4000;
constexpr std::uint16_t kNaN = 0xC000;
constexpr std::uint16_t kPosInf = 0xD000;
constexpr std::uint16_t kNegInf = 0xF000;

// PostgreSQL's own limits on the decimal form of a NUMERIC.
constexpr std::size_t kMaxIntegerDigits = 131072;
constexpr std::int64_t kMaxScale = 16383;

// Reads high byte first and checks no bounds: the caller must know that at + 1 lies inside b.
std::uint16_t read_u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
std::int16_t read_i16(std::span<const std::uint8_t> b, std::size_t at) {
    // The cast keeps the bit pattern, so 0xFFFF becomes -1, the weight of a value whose first
    // group sits right after the point.
    return static_cast<std::int16_t>(read_u16(b, at));
}

void put_u16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xFF);
}

void put_header(std::string& out, std::uint16_t ndigits, std::int16_t weight, std::uint16_t sign, std::int16_t dscale) {
    put_u16(out, ndigits);
    put_u16(out, static_cast<std::uint16_t>(weight));
    put_u16(out, sign);
    put_u16(out, static_cast<std::uint16_t>(dscale));
}

Error malformed(std::string text) { return Error::message("malformed numeric: " + text); }

// Filled from the right so that leading zeros survive: 42 gives "0042". The group must be in
// 0..9999, as decode has checked by then.
void append_group4(std::string& out, int group) {
    char buf[4];
    for (int k = 3; k >= 0; --k) {
        buf[k] = static_cast<char>('0' + group % 10);
        group /= 10;
    }
    out.append(buf, 4);
}

// Only a is folded, and only for ASCII letters; lower must already be in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// True for an empty string, which lets ".5" and "5." through; encode rejects the case where both
// sides are empty before it calls this.
bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::expected<std::string, Error> decode(std::span<const std::uint8_t> body) {
    if (body.size() < 8) {
        return std::unexpected(
            malformed(fmt::format("expected at least 8 bytes of header, got {}", body.size())));
    }
    // The group count is unsigned on the wire: a value with all 131072
    // integer digits PostgreSQL allows needs 32768 groups.
    const std::uint16_t ndigits = read_u16(body, 0);
    const std::int16_t weight = read_i16(body, 2);
    const std::uint16_t sign = read_u16(body, 4);
    const std::int16_t dscale = read_i16(body, 6);
    // The special values return here, before the group count, the groups and dscale are looked at.
    switch (sign) {
        case kNaN: return std::string("NaN");
        case kPosInf: return std::string("Infinity");
        case kNegInf: return std::string("-Infinity");
        case kPositive:
        case kNegative: break;
        default: return std::unexpected(malformed(fmt::format("unknown sign 0x{:04X}", sign)));
    }
    // Computed as size_t: 65535 groups need 131078 bytes, more than 16 bits hold.
    const std::size_t needed = 8 + 2 * static_cast<std::size_t>(ndigits);
    if (body.size() < needed) {
        return std::unexpected(
            malformed(fmt::format("{} digit groups need {} bytes, got {}", ndigits, needed, body.size())));
    }
    // Every group is checked before any is printed; they are read in place.
    for (std::size_t i = 0; i < ndigits; ++i) {
        const int g = read_i16(body, 8 + 2 * i);
        // A group outside 0..9999 would print as more or other than four digits.
        if (g < 0 || g > 9999) return std::unexpected(malformed(fmt::format("digit group {} is out of range", g)));
    }
    if (dscale < 0) return std::unexpected(malformed("negative dscale"));
    // Positions without a stored group read as zero. Trailing zero groups are not sent, so 10000
    // arrives as the single group 1 with weight 1, and the missing second group prints as "0000".
    const auto group = [&](long i) {
        return i >= 0 && i < ndigits ? static_cast<int>(read_i16(body, 8 + 2 * static_cast<std::size_t>(i))) : 0;
    };

    // One text, sized once: a value of a result is decoded for every row.
    std::string text;
    const std::size_t integer_groups = weight < 0 ? 0 : static_cast<std::size_t>(weight);
    // Sign, first group, the other integer groups, point and fraction, plus 3 because the last
    // fraction group is written whole before it is cut.
    text.reserve(1 + 4 + 4 * integer_groups + 1 + static_cast<std::size_t>(dscale) + 3);
    const bool negative = sign == kNegative;
    if (negative) text += '-';
    // The integer part; with a negative weight there are only fraction groups.
    {
        int first = weight < 0 ? 0 : group(0);
        char buf[4];
        int at = 4;
        // The first group prints without leading zeros, yet the do-while writes one digit even for
        // 0, giving the "0" in "0.5".
        do {
            buf[--at] = static_cast<char>('0' + first % 10);
            first /= 10;
        } while (first != 0);
        text.append(buf + at, static_cast<std::size_t>(4 - at));
    }
    for (long i = 1; i <= weight; ++i) append_group4(text, group(i));
    if (dscale > 0) {
        text += '.';
        std::size_t left = static_cast<std::size_t>(dscale);
        // With a weight below -1 this starts at a negative index, and group() supplies the zeros
        // after the point: weight -2 with group 1234 and dscale 8 prints 0.00001234.
        for (long i = weight + 1; left > 0; ++i) {
            const std::size_t before = text.size();
            append_group4(text, group(i));
            // The last group may hold more digits than dscale asks for: with 2 left, 6700 is
            // appended and cut to "67".
            if (left < 4) text.resize(before + left);
            left -= std::min<std::size_t>(left, 4);
        }
    }
    // Minus zero prints as zero.
    if (negative && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
    return text;
}

Error invalid(std::string_view text) {
    return Error::message(fmt::format("invalid decimal value \"{}\": too many digits before the decimal point", text));
}

// Nothing is written to out until the checks have passed, so a failed call leaves it as it was.
std::expected<void, Error> encode(std::string_view text, std::string& out) {
    const auto fail = [&](std::string_view reason) {
        return std::unexpected(Error::message(fmt::format("invalid decimal value \"{}\": {}", text, reason)));
    };
    const std::string_view trimmed = text::trim_white_space(text);

    // NaN and the infinities, in any letter case and with an optional sign.
    {
        std::string_view rest = trimmed;
        bool minus = false;
        if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
            minus = rest.front() == '-';
            rest.remove_prefix(1);
        }
        std::uint16_t special = 0;
        if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
            special = minus ? kNegInf : kPosInf;
        } else if (equals_ignoring_case(rest, "nan") || equals_ignoring_case(rest, "snan")) {
            // The sign is dropped for NaN: "-nan" and "nan" give the same body.
            special = kNaN;
        }
        if (special != 0) {
            put_header(out, 0, 0, special, 0);
            return {};
        }
    }

    std::string_view rest = trimmed;
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    std::string_view mantissa = rest;
    std::string_view exponent_text;
    bool has_exponent = false;
    // The words containing letters were handled above, so the first e can only start an exponent.
    // "1.5e3" splits into "1.5" and "3".
    if (const auto e = rest.find_first_of("eE"); e != std::string_view::npos) {
        mantissa = rest.substr(0, e);
        exponent_text = rest.substr(e + 1);
        has_exponent = true;
    }
    std::string_view int_digits = mantissa;
    std::string_view frac_digits;
    if (const auto dot = mantissa.find('.'); dot != std::string_view::npos) {
        int_digits = mantissa.substr(0, dot);
        frac_digits = mantissa.substr(dot + 1);
    }
    if (int_digits.empty() && frac_digits.empty()) return fail("no digits");
    // Also catches a second point or sign, since "1.2.3" leaves "2.3" as its fraction.
    if (!all_digits(int_digits) || !all_digits(frac_digits)) return fail("not a decimal number");
    std::int64_t exponent = 0;
    if (has_exponent) {
        const auto parsed = text::parse_int64(text::trim_white_space(exponent_text));
        if (!parsed) return fail("exponent is not an integer");
        exponent = *parsed;
    }

    std::string digits;
    digits.reserve(int_digits.size() + frac_digits.size());
    digits.append(int_digits);
    digits.append(frac_digits);
    // The value is digits × 10^e10; 128 bits hold it for any exponent and length.
    const __int128 e10 = static_cast<__int128>(exponent) - static_cast<__int128>(frac_digits.size());
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        // Zero has no groups and loses its sign, but keeps its scale: "-0.00" is sent with dscale
        // 2. A scale above kMaxScale is clamped here, while a nonzero value is refused for it
        // below.
        const auto dscale = e10 < 0 ? static_cast<std::int16_t>(std::min<__int128>(-e10, kMaxScale)) : 0;
        put_header(out, 0, 0, kPositive, dscale);
        return {};
    }
    digits.erase(0, first);
    // The number of digits from the first nonzero one on, at least 1 here.
    const auto v = static_cast<__int128>(digits.size());

    std::string int_part;
    std::string frac_part;
    __int128 dscale = 0;
    if (e10 >= 0) {
        // Checked before the zeros are appended, so a huge exponent such as 1e999999999 fails
        // without allocating them.
        if (v + e10 > static_cast<__int128>(kMaxIntegerDigits)) return std::unexpected(invalid(text));
        int_part = std::move(digits);
        int_part.append(static_cast<std::size_t>(e10), '0');
    } else {
        if (-e10 > std::numeric_limits<std::int64_t>::max()) return fail("exponent too small");
        if (-e10 > kMaxScale) return fail("too many digits after the decimal point");
        // Trailing zeros count towards the scale, so 1.50 keeps dscale 2.
        dscale = -e10;
        if (-e10 >= v) {
            // The value is below 1, so zeros fill the gap after the point: 0.0012 has digits "12"
            // and e10 -4, which needs two zeros to make "0012".
            frac_part.assign(static_cast<std::size_t>(-e10 - v), '0');
            frac_part += digits;
        } else {
            // 12345.67 has 7 digits and e10 -2, so the first 5 are the integer part.
            const auto split = static_cast<std::size_t>(v + e10);
            if (split > kMaxIntegerDigits) return std::unexpected(invalid(text));
            int_part = digits.substr(0, split);
            frac_part = digits.substr(split);
        }
    }

    std::vector<int> groups;
    const std::size_t int_groups = (int_part.size() + 3) / 4;
    groups.reserve(int_groups + (frac_part.size() + 3) / 4);
    {
        // Groups of four from the right: the leftmost one takes what is left over.
        std::size_t pos = 0;
        // Five integer digits make two groups with a head of 1: "1" and "2345". Without integer
        // digits the guard keeps the unsigned subtraction from wrapping.
        const std::size_t head = int_part.size() - (int_groups > 0 ? (int_groups - 1) * 4 : 0);
        for (std::size_t g = 0; g < int_groups; ++g) {
            const std::size_t len = g == 0 ? head : 4;
            int value = 0;
            for (std::size_t k = 0; k < len; ++k) value = value * 10 + (int_part[pos + k] - '0');
            groups.push_back(value);
            pos += len;
        }
    }
    for (std::size_t pos = 0; pos < frac_part.size(); pos += 4) {
        int value = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Fraction groups are cut from the left and padded on the right, so "67" becomes 6700,
            // not 67.
            value = value * 10 + (pos + k < frac_part.size() ? frac_part[pos + k] - '0' : 0);
        }
        groups.push_back(value);
    }
    long weight = static_cast<long>(int_groups) - 1;
    std::size_t lead = 0;
    while (lead < groups.size() && groups[lead] == 0) ++lead;
    // Dropping a leading zero group moves the first group one power down: 0.00001234 starts as
    // groups 0 and 1234 with weight -1 and ends as 1234 with weight -2. Dropping trailing zero
    // groups leaves the weight alone.
    weight -= static_cast<long>(lead);
    groups.erase(groups.begin(), groups.begin() + static_cast<long>(lead));
    while (!groups.empty() && groups.back() == 0) groups.pop_back();
    if (groups.empty()) {
        put_header(out, 0, 0, kPositive, static_cast<std::int16_t>(dscale));
        return {};
    }
    if (groups.size() > std::numeric_limits<std::uint16_t>::max()) return fail("too many digits");
    // Guards the narrowing cast below. The largest integer part, 131072 digits, makes 32768 groups
    // and weight 32767, which just fits.
    if (weight < std::numeric_limits<std::int16_t>::min() || weight > std::numeric_limits<std::int16_t>::max()) {
        return fail("exponent out of range");
    }
    if (dscale >= 32768) return fail("scale out of range");
    put_header(out, static_cast<std::uint16_t>(groups.size()), static_cast<std::int16_t>(weight),
               negative ? kNegative : kPositive, static_cast<std::int16_t>(dscale));
    for (const int g : groups) put_u16(out, static_cast<std::uint16_t>(g));
    return {};
}

}  // namespace zorva::pgcon::numeric
