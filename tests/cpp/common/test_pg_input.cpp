// Texts as PostgreSQL's input functions read them; the values the server takes and refuses
// are compared with the server itself in the Python tests of the globals.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "common/pg_input.hpp"

namespace {

using zorva::pg_input::bytea_refusal;
using zorva::pg_input::read_numeric;

// Scale is the count of digits after the point less the exponent, never below zero: "1.50e1" gives
// 2 - 1 = 1, "150e-1" gives 0 + 1 = 1, "0.0000e4" gives 4 - 4 = 0.
TEST(PgInput, NumericKeepsTheDigitsTheTextWrites) {
    struct Case {
        const char* text;
        bool fits;
        std::int64_t scale;
        // Empty unless the scale is 0 and the value fits 64 bits. "92233720368547758070e-1" equals
        // the largest int64 but is written with scale 1, so it has none.
        std::optional<std::int64_t> integer;
    };
    // The literal -9223372036854775808 can't be written directly in C++: the digits are read
    // before the minus and overflow int64.
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // The limits are 131072 digits before the point and 16383 after. "0.1e131072" is the same
    // number as "1e131071" and fits, while the extra zero in "1.0e-16383" makes the scale 16384. A
    // zero has no digits to overflow, yet its exponent is still bounded.
    for (const auto& [text, fits, scale, integer] : {
             Case{"-0", true, 0, 0},
             Case{" +12 ", true, 0, 12},
             Case{"1e2", true, 0, 100},
             Case{"1.50e1", true, 1, std::nullopt},
             Case{"150e-1", true, 1, std::nullopt},
             Case{".5", true, 1, std::nullopt},
             Case{"5.", true, 0, 5},
             Case{"-9223372036854775808", true, 0, min},
             Case{"9223372036854775808", true, 0, std::nullopt},
             Case{"92233720368547758070e-1", true, 1, std::nullopt},
             Case{"0.0000e4", true, 0, 0},
             Case{"1e131071", true, 0, std::nullopt},
             Case{"0.1e131072", true, 0, std::nullopt},
             Case{"1e131072", false, 0, std::nullopt},
             Case{"1e-16383", true, 16383, std::nullopt},
             Case{"1.0e-16383", false, 16384, std::nullopt},
             Case{"0e1073741823", true, 0, 0},
             Case{"0e1073741824", false, 0, std::nullopt},
         }) {
        const auto numeric = read_numeric(text);
        // A number out of range still yields a result, with fits false; an empty one means the
        // text is no plain decimal. ASSERT stops here, before the dereferences below.
        ASSERT_TRUE(numeric) << text;
        EXPECT_EQ(numeric->fits, fits) << text;
        EXPECT_EQ(numeric->scale, scale) << text;
        EXPECT_EQ(numeric->integer, integer) << text;
    }
    // NaN, Infinity, hexadecimal and underscores are left to read_numeric_input, tested next.
    for (const char* other : {"", "-", ".", "1e", "NaN", "Infinity", "0x1F", "1_000", "1 2", "e5"}) {
        EXPECT_FALSE(read_numeric(other)) << other;
    }
}

TEST(PgInput, NumericInputReadsEveryFormNumericHas) {
    using Kind = zorva::pg_input::NumericInput::Kind;
    struct Case {
        const char* text;
        Kind kind;
        std::int64_t scale;
        bool fits;
    };
    // An underscore may stand between two digits, in the exponent too, or right after a base
    // prefix. NaN and the infinities report scale 0 and fit.
    for (const auto& [text, kind, scale, fits] : {
             Case{" 1.50 ", Kind::Number, 2, true},
             Case{"-1_000.000_1", Kind::Number, 4, true},
             Case{"15_0e-1", Kind::Number, 1, true},
             Case{"1e1_0", Kind::Number, 0, true},
             Case{"1e131_072", Kind::Number, 0, false},
             Case{"0x_1F", Kind::Number, 0, true},
             Case{"-0O17", Kind::Number, 0, true},
             Case{"0b1_01", Kind::Number, 0, true},
             Case{"nAn", Kind::NaN, 0, true},
             Case{"-Infinity", Kind::Infinity, 0, true},
             Case{"+inf", Kind::Infinity, 0, true},
         }) {
        const auto input = zorva::pg_input::read_numeric_input(text);
        ASSERT_TRUE(input) << text;
        EXPECT_EQ(input->kind, kind) << text;
        EXPECT_EQ(input->scale, scale) << text;
        EXPECT_EQ(input->fits, fits) << text;
    }
    // Infinity takes a sign but NaN does not, and a base prefix needs at least one digit after it.
    for (const char* refused : {"", "abc", "1.5x", "-NaN", "infinite", "1__0", "_1", "1_", "1_.5", "1._5", "1e_5",
                                "0x", "0x_", "0x1G", "0b2", "0o8", "0x1.5", "1 0", "+-1", "1e"}) {
        EXPECT_FALSE(zorva::pg_input::read_numeric_input(refused)) << refused;
    }
}

TEST(PgInput, ByteaRefusesOnlyBrokenHexAndEscapes) {
    // Whitespace may separate pairs of hex digits. Without a leading \x the text is read as
    // escapes, so "\\1234" is octal 123 followed by a plain 4.
    for (const char* text : {"", "abc", "\\x", "\\x00", "\\xAbCd", "\\x 00 ff ", "\\x00\n11\t22\r33",
                             "\\\\", "\\000", "\\377", "\\1234", "a\\\\\\101b", "\xc3\xa9"}) {
        EXPECT_EQ(bytea_refusal(text), std::nullopt) << text;
    }
    constexpr std::string_view odd = "an odd number of hexadecimal digits";
    constexpr std::string_view not_hex = "a character that is no hexadecimal digit";
    constexpr std::string_view escape =
        "a backslash followed by neither a backslash nor three octal digits from 000 to 377";
    struct Case {
        const char* text;
        std::string_view why;
    };
    // A space inside a pair counts as a bad digit ("\\x0 0"), but a lone digit at the end as an
    // odd count ("\\x00 0"). A capital X or a leading space loses the hex form, leaving a bad
    // escape.
    for (const auto& [text, why] : {
             Case{"\\x0", odd},
             Case{"\\x000", odd},
             Case{"\\x00 0", odd},
             Case{"\\xgg", not_hex},
             Case{"\\x0g", not_hex},
             Case{"\\x0 0", not_hex},
             Case{"\\x00\f11", not_hex},
             Case{"\\x\xc3\xa9", not_hex},
             Case{"\\x00\\x00", not_hex},
             Case{"\\X00", escape},
             Case{" \\x00", escape},
             Case{"\\", escape},
             Case{"a\\", escape},
             Case{"\\\\\\", escape},
             Case{"\\400", escape},
             Case{"\\378", escape},
             Case{"\\08", escape},
             Case{"\\00", escape},
             Case{"a\\b", escape},
         }) {
        EXPECT_EQ(bytea_refusal(text), std::optional(why)) << text;
    }
}

}  // namespace
