/*
 * Runs the numeric codec both ways: wire bodies become decimal text, decimal text becomes wire
 * bodies, and bad input on either side must yield an exact error message. body() writes the
 * expected bytes by hand, so the encoder is compared with fixed wire data and not merely with the
 * decoder. The helpers fold a result or its error into one string, which lets a table row state
 * either outcome. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pgcon/numeric.hpp"
#include "pgcon/test_wire.hpp"

namespace {

using namespace zorva::pgcon;
using zorva::testing::Wire;

// The header fields are written as given, and ndigits is not derived from groups. A case can
// therefore announce more than it carries: body(2, 0, 0, 0, {1}) is 8 header bytes and one 2-byte
// group, 10 bytes in all.
Wire body(std::int16_t ndigits, std::int16_t weight, std::uint16_t sign, std::int16_t dscale,
          std::vector<std::int16_t> groups) {
    Wire w;
    w.i16(ndigits).i16(weight).u16(sign).i16(dscale);
    for (const auto g : groups) w.i16(g);
    return w;
}

// The "error: " prefix keeps a failure from passing for decoded text.
std::string decode_text(std::span<const std::uint8_t> b) {
    auto r = numeric::decode(b);
    return r ? *r : "error: " + r.error().display();
}

std::string encoded_hex(std::string_view text) {
    std::string out;
    auto r = numeric::encode(text, out);
    return r ? zorva::testing::hex(out) : "error: " + r.error().display();
}

std::string wire_hex(const Wire& w) { return zorva::testing::hex(w.bytes()); }

TEST(NumericCodec, DecodesBodiesToDecimalText) {
    // A group is a base-10000 digit and the first one counts 10000^weight: {12} at weight 1 is 12
    // * 10000 = 120000. dscale fixes the digits shown and cuts without rounding, so {1, 5000} with
    // dscale 0 is "1", not "2". Zero prints no minus even under sign 0x4000. For Infinity the
    // other header fields do not matter: a count of 5 with no groups behind it is accepted.
    const std::pair<Wire, const char*> cases[] = {
        {body(2, 0, 0, 2, {12, 3400}), "12.34"},
        {body(1, -2, 0x4000, 8, {1234}), "-0.00001234"},
        {body(0, 0, 0x4000, 2, {}), "0.00"},
        {body(1, 1, 0, 0, {12}), "120000"},
        {body(3, 1, 0, 1, {1234, 5678, 9000}), "12345678.9"},
        {body(1, 0, 0x4000, 0, {7}), "-7"},
        {body(1, -1, 0, 3, {5000}), "0.500"},
        {body(2, 0, 0, 0, {1, 5000}), "1"},
        {body(0, 0, 0xC000, 0, {}), "NaN"},
        {body(5, 7, 0xD000, 3, {}), "Infinity"},
        {body(0, 0, 0xF000, 0, {}), "-Infinity"},
    };
    for (const auto& [w, text] : cases) EXPECT_EQ(decode_text(w), text) << wire_hex(w);
}

TEST(NumericCodec, MalformedBodiesAreErrors) {
    // The size needed is 8 + 2 * groups, so 65535 groups ask for 8 + 131070 = 131078 bytes. The
    // first body stops after one byte of dscale, which makes 7.
    const std::pair<Wire, const char*> cases[] = {
        {Wire().i16(0).i16(0).u16(0).u8(0), "error: malformed numeric: expected at least 8 bytes of header, got 7"},
        {body(0, 0, 0xE000, 0, {}), "error: malformed numeric: unknown sign 0xE000"},
        {body(0, 0, 0x0001, 0, {}), "error: malformed numeric: unknown sign 0x0001"},
        // The group count is unsigned: 0xFFFF announces 65535 groups, not -1.
        {body(-1, 0, 0, 0, {}), "error: malformed numeric: 65535 digit groups need 131078 bytes, got 8"},
        {body(2, 0, 0, 0, {1}), "error: malformed numeric: 2 digit groups need 12 bytes, got 10"},
        {body(1, 0, 0, -1, {1}), "error: malformed numeric: negative dscale"},
        {body(1, 0, 0, 0, {10000}), "error: malformed numeric: digit group 10000 is out of range"},
        {body(1, 0, 0, 0, {-5}), "error: malformed numeric: digit group -5 is out of range"},
    };
    for (const auto& [w, text] : cases) EXPECT_EQ(decode_text(w), text) << wire_hex(w);
}

TEST(NumericCodec, EncodesTextAndDecodesItBack) {
    // A null back means that the wire bytes are checked but not decoded again.
    struct Case {
        const char* text;
        Wire wire;
        const char* back;
    };
    // These 131072 digits make 32768 groups of four, so the top group "1000" has weight 32767, the
    // largest a signed 16-bit weight can hold.
    const std::string many_zeros = "1" + std::string(131071, '0');
    // Digits are grouped in fours outward from the decimal point, and zero groups at the ends are
    // dropped: 100000000 is a lone 1 at weight 2. dscale counts the written decimals less the
    // exponent, at least 0: 1.5E-3 gives 1 + 3 = 4, and 1e3 gives 0. For a zero value the scale is
    // capped, so 0e-20000 gets 16383.
    const Case cases[] = {
        {"1.50", body(2, 0, 0, 2, {1, 5000}), "1.50"},
        {"-0", body(0, 0, 0, 0, {}), "0"},
        {"-0.000", body(0, 0, 0, 3, {}), "0.000"},
        {"1e3", body(1, 0, 0, 0, {1000}), "1000"},
        {"1.5E-3", body(1, -1, 0, 4, {15}), "0.0015"},
        {"  42  ", body(1, 0, 0, 0, {42}), "42"},
        {"\t42\xC2\xA0", body(1, 0, 0, 0, {42}), "42"},
        {"1e 5", body(1, 1, 0, 0, {10}), "100000"},
        {"1E+2", body(1, 0, 0, 0, {100}), "100"},
        {".5", body(1, -1, 0, 1, {5000}), "0.5"},
        {"5.", body(1, 0, 0, 0, {5}), "5"},
        {"+007.25", body(2, 0, 0, 2, {7, 2500}), "7.25"},
        {"-0.00001234", body(1, -2, 0x4000, 8, {1234}), "-0.00001234"},
        {"12345678.9", body(3, 1, 0, 1, {1234, 5678, 9000}), "12345678.9"},
        {"123456789012345678901234567890.123456789",
         body(11, 7, 0, 9, {12, 3456, 7890, 1234, 5678, 9012, 3456, 7890, 1234, 5678, 9000}),
         "123456789012345678901234567890.123456789"},
        {"100000000", body(1, 2, 0, 0, {1}), "100000000"},
        {"0.0001", body(1, -1, 0, 4, {1}), "0.0001"},
        {"-Infinity", body(0, 0, 0xF000, 0, {}), "-Infinity"},
        {"INF", body(0, 0, 0xD000, 0, {}), "Infinity"},
        {"+infinity", body(0, 0, 0xD000, 0, {}), "Infinity"},
        {"+nan", body(0, 0, 0xC000, 0, {}), "NaN"},
        {"-NaN", body(0, 0, 0xC000, 0, {}), "NaN"},
        {"sNaN", body(0, 0, 0xC000, 0, {}), "NaN"},
        {"0e-20000", body(0, 0, 0, 16383, {}), nullptr},
        {many_zeros.c_str(), body(1, 32767, 0, 0, {1000}), many_zeros.c_str()},
    };
    for (const auto& c : cases) {
        std::string out;
        const std::string_view label = std::string_view(c.text).substr(0, 40);
        ASSERT_TRUE(numeric::encode(c.text, out)) << label;
        EXPECT_EQ(zorva::testing::hex(out), wire_hex(c.wire)) << label;
        if (c.back != nullptr) {
            // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 131072
            // digits.
            EXPECT_TRUE(decode_text(zorva::testing::as_bytes(out)) == c.back) << label;
        }
    }
}

// The widest values PostgreSQL holds (131072 digits before the point, 16383
// after) need more than 32767 digit groups.
TEST(NumericCodec, TheWidestValuesRoundTrip) {
    const std::string nines_int(131072, '9');
    const std::string nines_frac(16383, '9');
    // 131069 digits are 32767 full groups and one digit more, hence 32768 groups. The 16383
    // decimals fill 4095 groups and part of another, hence 4096. In the last case the 1 at either
    // end keeps the zero groups between them from being dropped.
    const struct {
        std::string text;
        std::uint16_t groups;
    } cases[] = {
        {nines_int, 32768},
        {std::string(131069, '9'), 32768},
        {"-" + nines_int + "." + nines_frac, 32768 + 4096},
        {"0." + nines_frac, 4096},
        {"1" + std::string(131071, '0') + "." + std::string(16382, '0') + "1", 32768 + 4096},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(numeric::encode(c.text, out)) << c.text.size();
        const auto bytes = zorva::testing::as_bytes(out);
        // The bytes are widened to int before the shift, so a count of 36864 stays positive here.
        EXPECT_EQ((bytes[0] << 8) | bytes[1], c.groups) << c.text.size();
        EXPECT_TRUE(decode_text(bytes) == c.text) << c.text.size();
    }
}

TEST(NumericCodec, InvalidTextsNameTheTextAndTheReason) {
    const std::string digits_131073(131073, '9');
    // The limits are passed by one: 1e131072 has 131073 digits and 1e-16384 has 16384 decimals.
    // The "too small" pair sits at the edge of signed 64 bits: -9223372036854775808 has no
    // positive counterpart there, and 1.5 adds one decimal to 9223372036854775807.
    const std::pair<std::string, std::string> cases[] = {
        {"", "no digits"},
        {".", "no digits"},
        {"-", "no digits"},
        {"e5", "no digits"},
        {"1.2.3", "not a decimal number"},
        {"12a", "not a decimal number"},
        {"- 5", "not a decimal number"},
        {"0x10", "not a decimal number"},
        {"1e", "exponent is not an integer"},
        {"1e1.5", "exponent is not an integer"},
        {"1e99999999999999999999", "exponent is not an integer"},
        {"1e-16384", "too many digits after the decimal point"},
        {"1e-9223372036854775808", "exponent too small"},
        {"1.5e-9223372036854775807", "exponent too small"},
        {digits_131073, "too many digits before the decimal point"},
        {"1e131072", "too many digits before the decimal point"},
        {digits_131073 + ".5", "too many digits before the decimal point"},
    };
    for (const auto& [text, reason] : cases) {
        EXPECT_EQ(encoded_hex(text), "error: invalid decimal value \"" + text + "\": " + reason)
            << text.substr(0, 20);
    }
    // The message quotes the text as given, before trimming.
    EXPECT_EQ(encoded_hex(" x "), "error: invalid decimal value \" x \": not a decimal number");
    // invalid() words an error without first asking whether the text is bad: even the well-formed
    // 123 is given a reason.
    EXPECT_EQ(numeric::invalid("123").display(),
              "invalid decimal value \"123\": too many digits before the decimal point");
    // A failure leaves the buffer as it was.
    std::string out = "ab";
    EXPECT_FALSE(numeric::encode("1e", out));
    EXPECT_EQ(out, "ab");
}

}  // namespace
