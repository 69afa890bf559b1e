#pragma once
// Which texts PostgreSQL's input functions refuse, for the values a caller hands over as text
// that the server reads later (a JSON number becomes a numeric in jsonb, a string is cast to a
// uuid or a date): a check before anything is sent names the value, where the server's refusal
// would come half-way and name nothing. Each says no only where the server surely refuses.
#include <cstdint>
#include <optional>
#include <string_view>

namespace zorva::pg_input {

// A number in decimal notation (an optional sign, digits with an optional point, an optional
// exponent; white space around it), as numeric reads it: whether numeric can hold it (at most
// 131072 digits before the point and 16383 after, as the text writes them) and how many digits
// after the point its text keeps. None for any other text (NaN, Infinity, hexadecimal,
// underscores, which numeric reads too).
struct NumericText {
    bool fits = false;
    std::int64_t scale = 0;
    // The value, when it keeps no digits after the point and lies in 64 bits.
    std::optional<std::int64_t> integer;
};
std::optional<NumericText> read_numeric(std::string_view text) noexcept;

// How numeric's input reads a text in any of its forms: the decimal notation of read_numeric,
// with single underscores between digits; an integer in hexadecimal, octal or binary after 0x,
// 0o or 0b (underscores likewise); NaN; Infinity or inf, signed or not; the words in any case;
// white space around it. None for a text numeric refuses as no number.
struct NumericInput {
    enum class Kind : std::uint8_t { Number, NaN, Infinity };
    Kind kind = Kind::Number;
    // A number numeric can hold (a decimal one as read_numeric tells; the others are let be).
    bool fits = true;
    // The digits after the point that a number keeps.
    std::int64_t scale = 0;
};
std::optional<NumericInput> read_numeric_input(std::string_view text) noexcept;

// Whether a JSON number reads as a double (`single`: a real) without overflowing or
// underflowing to zero, as float8 and float4 read it; the smallest subnormals are kept.
bool float_holds(std::string_view json_number, bool single) noexcept;

// Whether uuid reads the text: 32 hexadecimal digits, a hyphen allowed after any group of four,
// the whole optionally in braces; nothing else, not even white space.
bool is_uuid(std::string_view text) noexcept;

// Why bytea's input refuses the text, or none: after a leading \x, pairs of hexadecimal digits
// with blanks, tabs, carriage returns and line feeds between pairs only; otherwise each backslash
// followed by another or by three octal digits from 000 to 377.
std::optional<std::string_view> bytea_refusal(std::string_view text) noexcept;

enum class DateTime : std::uint8_t { Date, Time, Timestamp, TimestampTz };

// Whether the type surely refuses an ISO 8601 text (a date of four or more year digits, a time
// after a 'T' or blanks, a zone offset; for Time a time without a date): a field out of range
// (February 30, hour 25, minute 60, second 61, hour 24 past 24:00:00, an offset of 16 hours or
// more), year 0, or a year past the type's last. Other forms are left to the server.
bool refuses_date_time(std::string_view text, DateTime type) noexcept;

}  // namespace zorva::pg_input
