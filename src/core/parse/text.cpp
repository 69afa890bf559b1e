/*
 * Decodes and encodes UTF-8 and writes strings and doubles as text. Quoting walks its input
 * through decode_utf8 and copies, escapes or replaces what it finds. Doubles are first reduced to
 * their shortest round-trip digits and a decimal exponent, then laid out either positionally or
 * with an exponent. The append functions add to the caller's string and leave what it holds; the
 * others wrap them and return a new string. No state is kept between calls.
 */
#include "core/parse/text.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/parse/unicode_escapes.hpp"

namespace zorva::parse {

// Returns nothing for a position at or past the end, a sequence cut short or malformed bytes,
// without saying which. On success the length tells the caller how far to advance.
std::optional<Utf8Char> decode_utf8(std::string_view text, std::size_t pos) noexcept {
    if (pos >= text.size()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return Utf8Char{lead, 1};
    std::size_t len;
    char32_t code;
    // The smallest code point that needs this length; a lower result means an overlong form.
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;  // continuation byte, C0/C1 (always overlong) or F5..FF
    }
    // pos is below the size here, so the subtraction can't wrap.
    if (text.size() - pos < len) return std::nullopt;
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (b & 0x3F);
    }
    // The lead byte alone can't rule these out: E0 80 80 gives 0, below its minimum; F4 90 80 80
    // gives 0x110000; ED A0 80 gives the surrogate 0xD800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return Utf8Char{code, static_cast<std::uint8_t>(len)};
}

// The code point isn't checked, so it must be a valid one: a surrogate would come out as three
// bytes that decode_utf8 refuses.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

namespace {

void append_hex_escape(std::string& out, char32_t c) {
    char buf[8];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(c), 16);
    out += "\\u{";
    out.append(buf, res.ptr);
    out += '}';
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            switch (b) {
                case '\\': out += "\\\\"; break;
                case '"': out += "\\\""; break;
                case '\t': out += "\\t"; break;
                case '\r': out += "\\r"; break;
                case '\n': out += "\\n"; break;
                case '\0': out += "\\0"; break;
                default:
                    if (b < 0x20 || b == 0x7F)
                        append_hex_escape(out, b);
                    else
                        out += static_cast<char>(b);
            }
            ++i;
            continue;
        }
        const auto ch = decode_utf8(text, i);
        // One replacement character is written per bad byte, and decoding resumes at the next
        // byte. A trailing E2 82 therefore gives two of them.
        if (!ch) {
            append_utf8(out, U'\uFFFD');
            ++i;
            continue;
        }
        if (needs_unicode_escape(ch->code))
            append_hex_escape(out, ch->code);
        else
            out.append(text.substr(i, ch->length));
        i += ch->length;
    }
    out += '"';
}

std::string quoted(std::string_view text) {
    std::string out;
    append_quoted(out, text);
    return out;
}

namespace {

// The shortest round-trip digits of a finite value (no sign, no point, never
// empty) and the decimal exponent of the first digit.
struct ShortestDigits {
    // The shortest form of a double has at most 17 digits.
    char digits[20];
    int count;
    int exponent;
};

ShortestDigits shortest_digits(double magnitude) {
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    ShortestDigits out{};
    const char* p = buf;
    for (; p != res.ptr && *p != 'e'; ++p)
        if (*p != '.') out.digits[out.count++] = *p;
    if (p != res.ptr) {
        ++p;  // 'e'
        // from_chars accepts a minus sign but not a plus.
        if (*p == '+') ++p;
        std::from_chars(p, res.ptr, out.exponent);
    }
    return out;
}

// Returns true when the value was NaN or infinite and has been written.
bool append_special(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
        return true;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

void append_positional(std::string& out, double v, bool force_fraction) {
    // signbit also catches negative zero, which a comparison with 0 would miss.
    if (std::signbit(v)) out += '-';
    const ShortestDigits d = shortest_digits(std::fabs(v));
    // The number of digits before the point, which picks the layout. 0.00123 has -2 and gets two
    // zeros after "0."; 1500 has the digits 15 and 4, so two zeros are appended; 12.5 has 2 and is
    // split after 12.
    const int int_digits = d.exponent + 1;
    std::string_view digits(d.digits, static_cast<std::size_t>(d.count));
    if (int_digits <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-int_digits), '0');
        out += digits;
        return;
    }
    if (int_digits >= d.count) {
        out += digits;
        out.append(static_cast<std::size_t>(int_digits - d.count), '0');
        // Only whole numbers need this, as the other two layouts already contain a point.
        if (force_fraction) out += ".0";
        return;
    }
    out += digits.substr(0, static_cast<std::size_t>(int_digits));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(int_digits));
}

}  // namespace

// Never uses an exponent, so 1e300 is written with all its zeros.
void append_float_display(std::string& out, double v) {
    if (!append_special(out, v)) append_positional(out, v, false);
}

// The exponent has no plus sign or padding: 1500 gives 1.5e3 and 1 gives 1e0.
void append_float_exp(std::string& out, double v) {
    if (append_special(out, v)) return;
    if (std::signbit(v)) out += '-';
    const ShortestDigits d = shortest_digits(std::fabs(v));
    out += d.digits[0];
    if (d.count > 1) {
        out += '.';
        out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
    }
    out += 'e';
    char buf[8];
    auto res = std::to_chars(buf, buf + sizeof buf, d.exponent);
    out.append(buf, res.ptr);
}

void append_float_debug(std::string& out, double v) {
    if (append_special(out, v)) return;
    const double m = std::fabs(v);
    // Zero is tested by itself because it lies below the lower bound. 0.0001 stays positional and
    // 0.00001 becomes 1e-5; 1e16 is the first power of ten written with an exponent.
    if (m == 0.0 || (m >= 1e-4 && m < 1e16))
        append_positional(out, v, true);
    else
        append_float_exp(out, v);
}

std::string float_display(double v) {
    std::string out;
    append_float_display(out, v);
    return out;
}

std::string float_debug(double v) {
    std::string out;
    append_float_debug(out, v);
    return out;
}

std::string float_exp(double v) {
    std::string out;
    append_float_exp(out, v);
    return out;
}

}  // namespace zorva::parse
