/*
 * Pins the exact text that the parse helpers produce for doubles and strings, and the bounds of
 * the UTF-8 decoder. Expected strings are compared character for character, so a change in digit
 * choice, exponent layout or escaping fails here. The float tests check fixed layouts first and
 * then that the text parses back to the same double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/parse/text.hpp"

namespace {

using namespace zorva::parse;

// Display stays positional at any magnitude, while debug switches to an exponent from 1e16 upwards
// and below 1e-4: 1e15 gives "1000000000000000.0" but 1e16 gives "1e16". Debug also keeps ".0" on
// whole numbers written positionally, and the exponent form does not.
TEST(FloatText, ThreeLayouts) {
    struct Case {
        double value;
        const char* display;
        const char* debug;
        const char* exp;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2.0, "2", "2.0", "2e0"},
        {3.0, "3", "3.0", "3e0"},
        {1e3, "1000", "1000.0", "1e3"},
        {0.5, "0.5", "0.5", "5e-1"},
        {-1.5, "-1.5", "-1.5", "-1.5e0"},
        {1e-7, "0.0000001", "1e-7", "1e-7"},
        {1e23, "100000000000000000000000", "1e23", "1e23"},
        {1e16, "10000000000000000", "1e16", "1e16"},
        {1e15, "1000000000000000", "1000000000000000.0", "1e15"},
        {9999999999999998.0, "9999999999999998", "9999999999999998.0", "9.999999999999998e15"},
        {1e-4, "0.0001", "0.0001", "1e-4"},
        {0.00001, "0.00001", "1e-5", "1e-5"},
        {2.5e-5, "0.000025", "2.5e-5", "2.5e-5"},
        {1.2345e20, "123450000000000000000", "1.2345e20", "1.2345e20"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "3.0000000000000004e-1"},
        {123.456, "123.456", "123.456", "1.23456e2"},
        {0.0, "0", "0.0", "0e0"},
        {-0.0, "-0", "-0.0", "-0e0"},
        {-2.5e-300, nullptr, "-2.5e-300", "-2.5e-300"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN", "NaN"},
        {inf, "inf", "inf", "inf"},
        {-inf, "-inf", "-inf", "-inf"},
        {std::numeric_limits<double>::max(), nullptr, "1.7976931348623157e308", "1.7976931348623157e308"},
        {std::numeric_limits<double>::denorm_min(), nullptr, "5e-324", "5e-324"},
    };
    for (const auto& c : cases) {
        // A null display marks a value whose positional text is too long for the table; those
        // values are checked after the loop.
        if (c.display) {
            EXPECT_EQ(float_display(c.value), c.display) << c.debug;
        }
        EXPECT_EQ(float_debug(c.value), c.debug) << c.debug;
        EXPECT_EQ(float_exp(c.value), c.exp) << c.debug;
    }
    // Values far from 1 are written out positionally in full.
    EXPECT_EQ(float_display(std::numeric_limits<double>::max()), "17976931348623157" + std::string(292, '0'));
    // The 5 of 5e-324 sits at decimal place 324, hence 323 zeros before it.
    EXPECT_EQ(float_display(std::numeric_limits<double>::denorm_min()), "0." + std::string(323, '0') + "5");
    EXPECT_EQ(float_display(-2.5e-300), "-0." + std::string(299, '0') + "25");
}

TEST(FloatText, DisplayReadsBackExactly) {
    const double values[] = {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-300, 5e-324, 123456789.125, 4.35, 1.7976931348623157e308};
    for (double v : values) {
        const std::string text = float_display(v);
        // The comparison is exact, with no tolerance, so one digit too few in the text would fail.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        EXPECT_EQ(std::strtod(float_debug(v).c_str(), nullptr), v);
    }
}

TEST(QuotedText, Escapes) {
    struct Case {
        // A std::string rather than a C string, because one input contains a NUL byte and needs
        // its explicit length of 10 to keep what follows it.
        std::string input;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", "\"abc\""},
        {"", "\"\""},
        {std::string("a\"b\\c\n\t\r\0'", 10), "\"a\\\"b\\\\c\\n\\t\\r\\0'\""},
        {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
        {"e\u0301", "\"e\\u{301}\""},            // combining accent: grapheme extend
        {"a\u00a0b", "\"a\\u{a0}b\""},           // no-break space
        {"\u3000", "\"\\u{3000}\""},              // ideographic space
        {"\u200b\u200d\u2028\u2029", "\"\\u{200b}\\u{200d}\\u{2028}\\u{2029}\""},
        {"\ue000", "\"\\u{e000}\""},              // private use
        {"\u0378", "\"\\u{378}\""},               // unassigned
        {"\uff9e", "\"\\u{ff9e}\""},              // a letter that extends graphemes
        {"\u00ad", "\"\\u{ad}\""},                // soft hyphen, a format character
        {"é€😀名 x", "\"é€😀名 x\""},
        {"\xff", "\"\xef\xbf\xbd\""},             // malformed input shows as U+FFFD
        {"a\xe2\x82", "\"a\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    // Malformed bytes are replaced one by one: the cut-off pair e2 82 yields two U+FFFD, not one.
    // The qualified call also keeps argument-dependent lookup from bringing in std::quoted.
    for (const auto& c : cases) EXPECT_EQ(zorva::parse::quoted(c.input), c.expected) << c.input;
}

TEST(Utf8, DecodeIsBounded) {
    const std::string s = "\xc3\xa9";
    EXPECT_EQ(decode_utf8(s, 0)->code, U'\u00e9');
    EXPECT_EQ(decode_utf8(s, 0)->length, 2);
    // The view ends after the lead byte although the second byte still follows in memory, so the
    // decoder has to respect the view's size.
    EXPECT_FALSE(decode_utf8(std::string_view(s).substr(0, 1), 0));
    EXPECT_FALSE(decode_utf8(s, 2));
    // Offset 1 lands on a continuation byte, which cannot start a character.
    EXPECT_FALSE(decode_utf8(s, 1));
    std::string out;
    // One character for each encoded length, from one to four bytes.
    for (char32_t c : {U'A', U'\u00e9', U'\u20ac', U'\U0001F600'}) append_utf8(out, c);
    EXPECT_EQ(out, "A\u00e9\u20ac\U0001F600");
}

}  // namespace
