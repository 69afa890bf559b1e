#pragma once
// 64-bit floats as text: always the shortest decimal digits that read back as the same value,
// laid out as each kind of output wants them. NaN is "NaN" and the infinities "inf" and "-inf"
// in every layout; writers whose format has no such values (JSON) handle them before calling.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::text {

enum class FloatLayout : std::uint8_t {
    // Positional, never an exponent, no fraction on whole values: 2, 1000, 0.0000001, -0,
    // 100000000000000000000000.
    Plain,
    // Positional, never an exponent, ".0" on whole values: 2.0, 0.0000001,
    // 100000000000000000000.0.
    PlainFraction,
    // Positional with ".0" on whole values while the magnitude is zero or within [1e-4, 1e16):
    // 1.0, 0.0001, -0.0; scientific beyond: 1e16, 2.5e-5.
    Debug,
    // As Debug, but positional from 1e-5 on: 0.00001, 1e-6, 1e16. What JSON numbers look like.
    Json,
    // The first digit, the others after a point when there are any, "e" and the exponent
    // without "+" or leading zeros: 1e16, 2.5e-5, 1.2345e20, 0e0.
    Scientific,
};

void append_float(std::string& out, double v, FloatLayout layout);
std::string float_text(double v, FloatLayout layout);

// The whole text read as a 64-bit float, in the grammar of std::from_chars (an optional minus,
// digits with an optional point, an optional exponent; "inf" and "nan" in any case). A number
// beyond the float range is read as it rounds: too large gives an infinity, too small a zero,
// with its sign. Anything else (empty, a plus sign, white space, trailing bytes) is nullopt.
std::optional<double> read_float(std::string_view text) noexcept;

}  // namespace zorva::text
