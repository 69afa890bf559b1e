/*
 * Checks the text helpers against tables of inputs and exact expected outputs: finding faults in
 * UTF-8, decoding and encoding characters, trimming, quoting, writing floats and integers, JSON
 * string literals and lower-casing. The tests share no state, so each can be read, run or changed
 * alone. Where two helpers answer related questions, one table feeds both, so that they cannot
 * drift apart. Tests concerned with reading too far hand over a view of a heap buffer of exactly
 * the input's size, because a std::string keeps a null after its last byte that would hide a read
 * one past the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "common/text/float_text.hpp"
#include "common/text/integer.hpp"
#include "common/text/json_string.hpp"
#include "common/text/lower.hpp"
#include "common/text/quote.hpp"
#include "common/text/utf8.hpp"
#include "common/text/white_space.hpp"

namespace {

using namespace zorva::text;

// ---- UTF-8 ----------------------------------------------------------------------------------

TEST(Utf8, FirstFaultAndWhereItIs) {
    struct Case {
        std::string bytes;
        // Empty when the bytes are well formed.
        std::optional<Utf8Fault> fault;
    };
    // An empty error_len means the text ended while a character was still incomplete, so more
    // input could have mended it. A number counts the bytes that no further input can turn into a
    // character.
    const auto at = [](std::size_t valid_up_to, std::optional<std::uint8_t> error_len) {
        return std::optional<Utf8Fault>(Utf8Fault{valid_up_to, error_len});
    };
    // The length of a fault covers the bytes that still formed a valid start. In e2 82 28 the
    // first two do and 28 breaks the sequence, giving 2. In e0 80 af the byte after e0 would have
    // to lie in a0 to bf, so 80 already fails and only e0 counts, giving 1.
    const Case cases[] = {
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", std::nullopt},
        {"\xf4\x8f\xbf\xbf\xef\xbf\xbf", std::nullopt},     // U+10FFFF, U+FFFF
        {"ok\xff", at(2, 1)},
        {"\x80", at(0, 1)},                                   // a stray continuation byte
        {"\xc0\xaf", at(0, 1)},                               // overlong
        {"\xe0\x80\xaf", at(0, 1)},                           // overlong
        {"\xed\xa0\x80", at(0, 1)},                           // a surrogate
        {"\xf4\x90\x80\x80", at(0, 1)},                       // past U+10FFFF
        {"\xf5\x80\x80\x80", at(0, 1)},
        {"\xe2\x28\xa1", at(0, 1)},
        {"\xe2\x82\x28", at(0, 2)},
        {"\xf0\x9f\x98\x41", at(0, 3)},
        {"a\xc3", at(1, std::nullopt)},                       // the text ends inside a character
        {"\xe2\x82", at(0, std::nullopt)},
        {"\xf0\x9f\x98", at(0, std::nullopt)},
    };
    for (const auto& c : cases) {
        const auto fault = find_utf8_fault(c.bytes);
        // Must be an ASSERT: it leaves the test on a mismatch, so the lines below dereference
        // c.fault only when both sides hold a value.
        ASSERT_EQ(fault.has_value(), c.fault.has_value()) << c.bytes;
        EXPECT_EQ(is_utf8(c.bytes), !c.fault) << c.bytes;
        if (!fault) continue;
        EXPECT_EQ(fault->valid_up_to, c.fault->valid_up_to) << c.bytes;
        EXPECT_EQ(fault->error_len, c.fault->error_len) << c.bytes;
        // The decoder agrees: it reads up to the fault and refuses the bytes there.
        EXPECT_FALSE(decode_utf8(c.bytes, fault->valid_up_to)) << c.bytes;
    }
}

// Decoding takes a byte position, not a character index. It yields nothing when that position is
// at the end, on a continuation byte, or at a character that the text cuts short.
TEST(Utf8, DecodeIsBounded) {
    struct Case {
        std::string text;
        std::size_t pos;
        std::optional<char32_t> code;
        // Counted in bytes of the encoded character. Rows without a code carry 0 here, which is
        // never compared because the loop moves on first.
        std::uint8_t length;
    };
    const Case cases[] = {
        {"A", 0, U'A', 1},
        {"\xc3\xa9", 0, U'\u00e9', 2},
        {"\xe2\x82\xac", 0, U'\u20ac', 3},
        {"x\xf0\x9f\x98\x80", 1, U'\U0001F600', 4},
        {"\xc3", 0, std::nullopt, 0},      // cut short
        {"\xc3\xa9", 1, std::nullopt, 0},  // inside a character
        {"\xc3\xa9", 2, std::nullopt, 0},  // at the end
        {"", 0, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // An exactly sized copy, so that a sanitizer sees any read past the end.
        auto buffer = std::make_unique<char[]>(c.text.size());
        std::copy(c.text.begin(), c.text.end(), buffer.get());
        // The view spans the whole buffer and the position is passed separately, so the decoder
        // has to work out for itself how many bytes remain after pos.
        const auto ch = decode_utf8(std::string_view(buffer.get(), c.text.size()), c.pos);
        ASSERT_EQ(ch.has_value(), c.code.has_value()) << c.text << " at " << c.pos;
        if (!ch) continue;
        EXPECT_EQ(ch->code, *c.code);
        EXPECT_EQ(ch->length, c.length);
    }
    // One code point for each encoded length from one to four bytes, then the highest code point
    // there is. All go into the same string, which also shows that each call adds to what is there
    // instead of replacing it.
    std::string out;
    for (char32_t c : {U'A', U'\u00e9', U'\u20ac', U'\U0001F600', U'\U0010FFFF'}) append_utf8(out, c);
    EXPECT_EQ(out, "A\u00e9\u20ac\U0001F600\U0010FFFF");
}

// The count is in code points, not bytes: three characters of the fourth row take 2 + 3 + 4 = 9
// bytes and leave the x behind. A count beyond the end gives the whole text, and the cut never
// falls inside a character.
TEST(Utf8, PrefixCountsCharacters) {
    const struct {
        std::string_view text;
        std::size_t count;
        std::string_view prefix;
    } cases[] = {
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 9, "abc"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80x", 3, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"\xc3\xa9\xc3\xa9", 1, "\xc3\xa9"},
        {"\xc3\xa9", 0, ""},
        {"", 4, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_prefix(c.text, c.count), c.prefix) << c.text << " " << c.count;
}

// ---- white space ----------------------------------------------------------------------------

TEST(WhiteSpace, TrimUnicodeWhiteSpace) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    // The broken rows use pieces of real white space. U+3000 is encoded as e3 80 80, so a trailing
    // 80 80 or a final e3 80 resembles it without being it and must stay. Likewise 85 and a0 are
    // the numbers of white-space characters but, as lone bytes, not their encoding. In the row
    // with a space before e3 80, the space goes and the cut sequence stays.
    const Case cases[] = {
        {" \t\v\f\r\n x y \u0085\u2003\u3000", "x y"},
        {"\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f1.5\u00a0", "1.5"},
        {"\u200bx", "\u200bx"},  // zero-width space is not white space
        {"\x1fx\x1c", "\x1fx\x1c"},
        // Broken UTF-8 at either end is kept, never over-read.
        {"\x85x\xa0", "\x85x\xa0"},
        {"\xe3\x80x\x80\x80", "\xe3\x80x\x80\x80"},
        {" \xe3\x80", "\xe3\x80"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Trimming from the back has to step over continuation bytes to find where a character
        // starts, so the exact size matters at the front of the buffer as well as at its end.
        auto buffer = std::make_unique<char[]>(c.text.size());
        std::copy(c.text.begin(), c.text.end(), buffer.get());
        EXPECT_EQ(trim_white_space(std::string_view(buffer.get(), c.text.size())), c.trimmed) << c.text;
    }
}

// ---- the quoted form ------------------------------------------------------------------------

TEST(QuotedText, EscapesInEachStyle) {
    constexpr QuoteStyle kMessage{};  // unprintable characters escaped, bad bytes as U+FFFD
    // Differs from kMessage only for bytes that are not UTF-8: ff is written as \x{ff}, which
    // keeps its value, where U+FFFD would lose it.
    constexpr QuoteStyle kHeaderLine{.bad_byte = BadByte::HexBraced};
    // Escapes control characters beyond ASCII too, such as U+0085, but leaves combining marks and
    // the no-break space as they are. Bad bytes are written without braces, as \xff.
    constexpr QuoteStyle kValueDebug{.escape = Escape::Controls, .bad_byte = BadByte::Hex};
    // Narrower still: U+0085 is a control character but not an ASCII one, so it passes through
    // unescaped.
    constexpr QuoteStyle kAsciiOnly{.escape = Escape::AsciiControls};
    struct Case {
        QuoteStyle style;
        std::string input;
        std::string expected;
    };
    // Inputs containing a null are built with an explicit length, since construction from a plain
    // literal would stop at the null. Bad bytes are replaced one by one: the cut sequence e2 82
    // gives two U+FFFD, not one. Quotes and backslashes are escaped in the styles that have a row
    // for them, while the single quote is left alone.
    const Case cases[] = {
        {kMessage, "abc", "\"abc\""},
        {kMessage, "", "\"\""},
        {kMessage, std::string("a\"b\\c\n\t\r\0'", 10), "\"a\\\"b\\\\c\\n\\t\\r\\0'\""},
        {kMessage, "\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
        {kMessage, "e\u0301", "\"e\\u{301}\""},   // combining accent: grapheme extend
        {kMessage, "a\u00a0b", "\"a\\u{a0}b\""},  // no-break space
        {kMessage, "\u3000", "\"\\u{3000}\""},    // ideographic space
        {kMessage, "\u200b\u200d\u2028\u2029", "\"\\u{200b}\\u{200d}\\u{2028}\\u{2029}\""},
        {kMessage, "\ue000", "\"\\u{e000}\""},  // private use
        {kMessage, "\u0378", "\"\\u{378}\""},   // unassigned
        {kMessage, "\uff9e", "\"\\u{ff9e}\""},  // a letter that extends graphemes
        {kMessage, "\u00ad", "\"\\u{ad}\""},    // soft hyphen, a format character
        {kMessage, "é€😀名 x", "\"é€😀名 x\""},
        {kMessage, "\xff", "\"\xef\xbf\xbd\""},  // malformed input shows as U+FFFD
        {kMessage, "a\xe2\x82", "\"a\xef\xbf\xbd\xef\xbf\xbd\""},

        {kHeaderLine, "", R"("")"},
        {kHeaderLine, "-- it's", R"("-- it's")"},
        {kHeaderLine, "a\"b\\c", R"("a\"b\\c")"},
        {kHeaderLine, std::string("\t\r\n\0", 4), R"("\t\r\n\0")"},
        {kHeaderLine, "\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
        {kHeaderLine, "\u00e9 \u65e5", "\"\u00e9 \u65e5\""},  // printable non-ASCII stays
        {kHeaderLine, "e\u0301", R"("e\u{301}")"},              // combining mark
        {kHeaderLine, "a\u00a0b\u200dc\u2028", R"("a\u{a0}b\u{200d}c\u{2028}")"},
        {kHeaderLine, "\U0001F600", "\"\U0001F600\""},
        {kHeaderLine, "\xff\xc3", R"("\x{ff}\x{c3}")"},  // not UTF-8

        {kValueDebug, "a\"b\\c\n\x01\u0085", R"("a\"b\\c\n\u{1}\u{85}")"},
        {kValueDebug, "e\u0301\u00a0", "\"e\u0301\u00a0\""},  // only control characters
        {kValueDebug, "\xff\xc3", R"("\xff\xc3")"},

        {kAsciiOnly, "\x01\x7f\u0085\u0301", "\"\\u{1}\\u{7f}\u0085\u0301\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted(c.input, c.style), c.expected) << c.input;
}

// ---- floats ---------------------------------------------------------------------------------

TEST(FloatText, EveryLayout) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    const double denorm_min = std::numeric_limits<double>::denorm_min();
    // The largest double is about 1.8e308 and so has 309 digits before the point: the 17 that
    // identify it, then 292 zeros.
    const std::string max_digits = "17976931348623157" + std::string(292, '0');
    // One column for each layout, in the order in which the loop below pairs them.
    struct Case {
        double value;
        std::string plain;
        std::string plain_fraction;
        std::string debug;
        std::string json;
        std::string scientific;
    };
    // The digits are the fewest that read back as the same double, which is why 0.1 + 0.2 needs
    // seventeen of them and 0.1 needs one. Plain and PlainFraction never switch to an exponent,
    // and differ only in the ".0" given to whole numbers. For 5e-324 the 5 is the 324th decimal,
    // hence 323 zeros before it. Zero keeps its sign, and NaN and the infinities read the same in
    // every layout.
    const Case cases[] = {
        {1.0, "1", "1.0", "1.0", "1.0", "1e0"},
        {2.0, "2", "2.0", "2.0", "2.0", "2e0"},
        {3.0, "3", "3.0", "3.0", "3.0", "3e0"},
        {1.5, "1.5", "1.5", "1.5", "1.5", "1.5e0"},
        {-1.5, "-1.5", "-1.5", "-1.5", "-1.5", "-1.5e0"},
        {0.5, "0.5", "0.5", "0.5", "0.5", "5e-1"},
        {0.1, "0.1", "0.1", "0.1", "0.1", "1e-1"},
        {1e3, "1000", "1000.0", "1000.0", "1000.0", "1e3"},
        {123.456, "123.456", "123.456", "123.456", "123.456", "1.23456e2"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "0.30000000000000004", "0.30000000000000004",
         "3.0000000000000004e-1"},
        {0.0, "0", "0.0", "0.0", "0.0", "0e0"},
        {-0.0, "-0", "-0.0", "-0.0", "-0.0", "-0e0"},
        // Where Debug and Json leave the positional layout: below 1e-4 and below 1e-5, from 1e16.
        {1e-4, "0.0001", "0.0001", "0.0001", "0.0001", "1e-4"},
        {0.00001, "0.00001", "0.00001", "1e-5", "0.00001", "1e-5"},
        {2.5e-5, "0.000025", "0.000025", "2.5e-5", "0.000025", "2.5e-5"},
        {1e-6, "0.000001", "0.000001", "1e-6", "1e-6", "1e-6"},
        {1e-7, "0.0000001", "0.0000001", "1e-7", "1e-7", "1e-7"},
        {1.5e-7, "0.00000015", "0.00000015", "1.5e-7", "1.5e-7", "1.5e-7"},
        {1e15, "1000000000000000", "1000000000000000.0", "1000000000000000.0", "1000000000000000.0", "1e15"},
        {9999999999999998.0, "9999999999999998", "9999999999999998.0", "9999999999999998.0", "9999999999999998.0",
         "9.999999999999998e15"},
        {1e16, "10000000000000000", "10000000000000000.0", "1e16", "1e16", "1e16"},
        {123456789012345680.0, "123456789012345680", "123456789012345680.0", "1.2345678901234568e17",
         "1.2345678901234568e17", "1.2345678901234568e17"},
        {1e20, "100000000000000000000", "100000000000000000000.0", "1e20", "1e20", "1e20"},
        {1.2345e20, "123450000000000000000", "123450000000000000000.0", "1.2345e20", "1.2345e20", "1.2345e20"},
        {1e23, "100000000000000000000000", "100000000000000000000000.0", "1e23", "1e23", "1e23"},
        // Values far from 1 are written out positionally in full.
        {-2.5e-300, "-0." + std::string(299, '0') + "25", "-0." + std::string(299, '0') + "25", "-2.5e-300",
         "-2.5e-300", "-2.5e-300"},
        {denorm_min, "0." + std::string(323, '0') + "5", "0." + std::string(323, '0') + "5", "5e-324", "5e-324",
         "5e-324"},
        {max, max_digits, max_digits + ".0", "1.7976931348623157e308", "1.7976931348623157e308",
         "1.7976931348623157e308"},
        {nan, "NaN", "NaN", "NaN", "NaN", "NaN"},
        {inf, "inf", "inf", "inf", "inf", "inf"},
        {-inf, "-inf", "-inf", "-inf", "-inf", "-inf"},
    };
    for (const auto& c : cases) {
        // Holds pointers to spare copying strings of over three hundred characters. They stay
        // valid because c refers to an element of cases.
        const std::pair<FloatLayout, const std::string*> layouts[] = {
            {FloatLayout::Plain, &c.plain},
            {FloatLayout::PlainFraction, &c.plain_fraction},
            {FloatLayout::Debug, &c.debug},
            {FloatLayout::Json, &c.json},
            {FloatLayout::Scientific, &c.scientific},
        };
        for (const auto& [layout, expected] : layouts) {
            const std::string text = float_text(c.value, layout);
            EXPECT_EQ(text, *expected) << c.debug << " in layout " << static_cast<int>(layout);
            // NaN is the one value unequal to itself, so the first comparison filters it out; the
            // other two drop the infinities. Since -0.0 equals 0.0, this check cannot see a lost
            // sign of zero, and only the comparison with the expected text does.
            if (c.value == c.value && c.value != inf && c.value != -inf) {
                EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
            }
        }
        // Starts from a string that is not empty, to show that the existing text is kept.
        std::string appended = "x=";
        append_float(appended, c.value, FloatLayout::Debug);
        EXPECT_EQ(appended, "x=" + c.debug);
    }
}

// The comparison is exact, with no tolerance: a single digit too few in any layout would give a
// neighbouring double. The values include ones with no finite binary form, the smallest subnormal
// and the largest finite double.
TEST(FloatText, EveryLayoutReadsBackExactly) {
    const double values[] = {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-300, 5e-324, 123456789.125, 4.35, 1.7976931348623157e308};
    for (double v : values) {
        for (auto layout : {FloatLayout::Plain, FloatLayout::PlainFraction, FloatLayout::Debug, FloatLayout::Json,
                            FloatLayout::Scientific}) {
            const std::string text = float_text(v, layout);
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        }
    }
}

// ---- integers -------------------------------------------------------------------------------

TEST(IntegerText, StrictInt64) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // Accepted is one optional sign followed by at least one decimal digit, and nothing else, not
    // even surrounding spaces. Leading zeros do not change the base, so "007" is 7. The lowest
    // value has a magnitude one above the highest, so it must be accepted although its digits
    // alone do not fit; one step past either limit is refused instead of wrapped or clamped.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_int64(c.text), c.value) << c.text;

    // The unsigned value is 2^64 - 1, which would come out as -1 if it passed through a signed
    // 64-bit integer on the way.
    std::string out;
    append_int(out, std::int64_t{-5});
    out += ' ';
    append_int(out, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(out, "-5 18446744073709551615");
}

// ---- JSON strings ---------------------------------------------------------------------------

TEST(JsonString, LeastEscaping) {
    struct Case {
        std::string text;
        std::string literal;
    };
    // Only the quote, the backslash and bytes below 0x20 are escaped. Five of the control
    // characters have a short form and the others take four hex digits. The slash, 7f and U+2028
    // stay as they are. The explicit length of 3 is needed because that text begins with a null.
    const Case cases[] = {
        {"", R"("")"},
        {"a\"b\\c/", R"("a\"b\\c/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        // Everything else is copied byte for byte, bytes that are not UTF-8 included.
        {"\x7f\u00e9\u2028\xff", "\"\x7f\u00e9\u2028\xff\""},
    };
    for (const auto& c : cases) {
        // The leading bracket stands for a document under construction, which the call must extend
        // and not overwrite.
        std::string out = "[";
        append_json_string(out, c.text);
        EXPECT_EQ(out, "[" + c.literal) << c.text;
    }
}

// ---- lower case -----------------------------------------------------------------------------

TEST(UnicodeLower, BytesThatAreNotUtf8PassThroughUnchanged) {
    // Truncated and malformed sequences at the end and in the middle; exactly sized copies so
    // that a sanitizer would see any read past the end.
    const std::string inputs[] = {"A\xc3", "A\xe2\x82", "\xf0\x9f\x98", "B\xff" "C", "\xc0\xaf" "D", "\xed\xa0\x80" "E"};
    // Only the ASCII letters change. The literals are split because a hex escape swallows every
    // hex digit after it: written together, "\xffC" would be a single escape too large for a char.
    const std::string expected[] = {"a\xc3", "a\xe2\x82", "\xf0\x9f\x98", "b\xff" "c", "\xc0\xaf" "d", "\xed\xa0\x80" "e"};
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
        auto buffer = std::make_unique<char[]>(inputs[i].size());
        std::copy(inputs[i].begin(), inputs[i].end(), buffer.get());
        // Reports the index on failure, since the inputs themselves do not print readably.
        EXPECT_EQ(unicode_lower(std::string_view(buffer.get(), inputs[i].size())), expected[i]) << i;
    }
}

}  // namespace
