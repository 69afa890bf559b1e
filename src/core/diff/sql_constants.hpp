#pragma once
// The values of SQL constants as PostgreSQL's input functions read them and its output
// functions print them: the catalogue prints a constant in its type's output form ('-1.50e1'
// as -15.0, '0x1F'::integer as 31, 't'::boolean as true), so two constants are the same value
// of one type when these texts are equal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::diff {

// An integer as int8's input reads it: white space around it, an optional sign, decimal digits
// or 0x, 0o, 0b and their digits, single underscores between digits. None for any other text
// or one beyond 64 bits.
std::optional<std::int64_t> read_sql_integer(std::string_view text) noexcept;

// A decimal number as numeric's input reads it and its output prints it: no plus sign, no
// leading zeros, as many digits after the point as the text gives less its exponent (1.50e1
// is 15.0, 1e3 is 1000), zero never negative; NaN and the infinities by name. None for text
// numeric refuses.
std::optional<std::string> numeric_value_text(std::string_view text);

// The value of a constant of `type` (a base type as format_type names it, without modifier)
// written as `input`, as that type prints it, for the types whose input this knows: the
// integers, numeric, real and double precision (a zero keeps its sign), boolean and regclass
// (the relation's schema, public where none is written, and its name). None where the type is
// one of those and refuses the text; `input` itself for any other type.
std::optional<std::string> constant_value_text(std::string_view type, std::string_view input);

// The value of `type` that is minus the one `value` (as constant_value_text prints it) stands
// for; none for a type that has no such value here (not a number type, or out of its range).
std::optional<std::string> negated_value_text(std::string_view type, std::string_view value);

}  // namespace zorva::diff
