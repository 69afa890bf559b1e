#pragma once
// Shortest round-trip texts of doubles in the three forms the value layer
// writes: JSON numbers, diagnostic text and plain decimal text for NUMERIC.
#include <string>

namespace zorva::value {

// JSON form of a finite double: the shortest digits that read back to the same
// double, with ".0" on integral values and an exponent only outside 1e-5..1e16
// (1.0, 0.001, 1e20, 1.5e-7). The caller writes non-finite values as null.
void append_json_double(double v, std::string& out);

// Diagnostic form: at least one fraction digit, an exponent below 1e-4 and from
// 1e16 on (1.0, 1e-5, 1e16), and NaN, inf, -inf.
void append_debug_double(double v, std::string& out);

// Plain decimal form with no exponent and no forced fraction (1, 1.5,
// 100000000000000000000, 0.0000001); NaN, inf and -inf for the special values.
void append_plain_double(double v, std::string& out);

}  // namespace zorva::value
