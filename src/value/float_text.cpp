/*
 * Turns a double into text in two steps: its magnitude is reduced to decimal digits and the place
 * of the point, then spelled with or without an exponent. The three public functions write the
 * sign themselves, handle zero before asking for digits, and differ in when they use an exponent
 * and whether integral values get a fraction. Text is appended, so what the caller's string
 * already holds stays.
 */
#include "value/float_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace zorva::value {
namespace {

// The shortest decimal digits of |v| that read back to v: v = 0.DIGITS × 10^point.
struct Shortest {
    // At most 17 digits are needed for a double to read back, so they fit; no terminator is
    // stored, length marks the end.
    char digits[24];
    int length = 0;
    int point = 0;
};

// Needs a finite v, since the text of an infinity or NaN has no 'e' to split at. 12.5 is written
// "1.25e+01" and gives digits 125 with point 2.
Shortest shortest(double v) {
    char buf[40];
    // Scientific form without a precision gives the shortest round-trip digits:
    // "d.ddde±XX".
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = text.find('e');
    Shortest s;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') s.digits[s.length++] = text[i];
    }
    while (s.length > 1 && s.digits[s.length - 1] == '0') --s.length;
    int exp = 0;
    std::string_view exp_text = text.substr(e + 1);
    // from_chars accepts a minus sign but no plus, and would leave exp at 0.
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);
    s.point = exp + 1;
    return s;
}

void append_zeros(int n, std::string& out) {
    if (n > 0) out.append(static_cast<std::size_t>(n), '0');
}

void append_digits(const Shortest& s, int from, int to, std::string& out) {
    out.append(s.digits + from, s.digits + to);
}

// Digits written with a decimal point and no exponent; `min_fraction` asks for
// ".0" on integral values.
void append_positional(const Shortest& s, bool min_fraction, std::string& out) {
    // 0.001 has digits 1 and point -2: "0.", two zeros, then "1".
    if (s.point <= 0) {
        out += "0.";
        append_zeros(-s.point, out);
        append_digits(s, 0, s.length, out);
    } else if (s.point >= s.length) {
        // 100 has digits 1 and point 3, so two zeros fill the integral part.
        append_digits(s, 0, s.length, out);
        append_zeros(s.point - s.length, out);
        if (min_fraction) out += ".0";
    } else {
        append_digits(s, 0, s.point, out);
        out += '.';
        append_digits(s, s.point, s.length, out);
    }
}

void append_exponential(const Shortest& s, std::string& out) {
    out += s.digits[0];
    if (s.length > 1) {
        out += '.';
        append_digits(s, 1, s.length, out);
    }
    out += 'e';
    char buf[8];
    // Undoes the shift made in shortest(): 1.5e-7 has point -6 and gets exponent -7.
    const auto res = std::to_chars(buf, buf + sizeof buf, s.point - 1);
    out.append(buf, res.ptr);
}

bool append_special(double v, std::string& out) {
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

}  // namespace

void append_json_double(double v, std::string& out) {
    // signbit also sees the sign of negative zero, which v < 0 would miss.
    if (std::signbit(v)) out += '-';
    if (v == 0) {
        out += "0.0";
        return;
    }
    const auto s = shortest(v);
    // 1e-5 has point -4 and 9e15 has point 16, both positional; 1e16 has point 17 and takes the
    // exponent.
    if (s.point > -5 && s.point <= 16) {
        append_positional(s, true, out);
    } else {
        append_exponential(s, out);
    }
}

void append_debug_double(double v, std::string& out) {
    // Comes before the sign is written, because it spells the minus of -inf itself and leaves NaN
    // unsigned.
    if (append_special(v, out)) return;
    if (std::signbit(v)) out += '-';
    if (v == 0) {
        out += "0.0";
        return;
    }
    const double a = std::fabs(v);
    const auto s = shortest(v);
    if (a < 1e-4 || a >= 1e16) {
        append_exponential(s, out);
    } else {
        append_positional(s, true, out);
    }
}

void append_plain_double(double v, std::string& out) {
    if (append_special(v, out)) return;
    if (std::signbit(v)) out += '-';
    if (v == 0) {
        out += '0';
        return;
    }
    append_positional(shortest(v), false, out);
}

}  // namespace zorva::value
