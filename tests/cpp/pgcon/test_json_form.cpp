/*
 * Checks the conversion between JSON text and decoded values in both directions. Reading turns
 * text into values, keeping the original text of numbers that are not 64-bit integers. Writing has
 * two forms: write_cached_json keeps the stored key order and number text, while the tree form
 * sorts keys, keeps the last of repeated keys and holds fractions as doubles. Small helpers turn
 * each result into a string, so that most cases are tables of input and expected text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "pgcon/json_form.hpp"
#include "value/json_text.hpp"

namespace {

using namespace zorva::pgcon;
using namespace zorva::value;

// A failure is turned into text as well, so a case that should have parsed shows its parse error
// in the comparison.
std::string read(std::string_view text) {
    auto v = json_to_cached(text);
    return v ? debug_string(*v) : "error: " + v.error().display();
}

std::string written(const DecodedValue& v) {
    std::string out;
    write_cached_json(v, out);
    return out;
}

std::string tree_text(const DecodedValue& v) {
    std::string out;
    append_json_tree(cached_to_json(v), out);
    return out;
}

// Builds a range with only an inclusive lower bound. The bound is moved to the heap because the
// range owns it through a unique_ptr.
DecodedValue bounded(DecodedValue lower) {
    Range r;
    r.lower = std::make_unique<DecodedValue>(std::move(lower));
    r.inc_lower = true;
    return r;
}

TEST(JsonForm, ReadsTextIntoValues) {
    // Keys come out in byte order, so "B" precedes "b" and both precede the two-byte letter, and
    // the last of repeated keys wins. An integer that fits in 64 signed bits becomes I64:
    // 9223372036854775807 does, while one more keeps its text as JsonNumber. A fraction or
    // exponent also keeps the text, so 1.0 is not I64(1).
    const std::pair<const char*, const char*> cases[] = {
        {"{\"b\":1,\"a\":[true,null]}", "Object([(\"a\", Array([Bool(true), Null])), (\"b\", I64(1))])"},
        {"{\"a\":1,\"a\":2}", "Object([(\"a\", I64(2))])"},
        {"{\"b\":{\"y\":1,\"x\":2},\"B\":0,\"\xc3\xa9\":1}",
         "Object([(\"B\", I64(0)), (\"b\", Object([(\"x\", I64(2)), (\"y\", I64(1))])), (\"\xc3\xa9\", I64(1))])"},
        {"42", "I64(42)"},
        {"-0", "I64(0)"},
        {"1.0", "JsonNumber(\"1.0\")"},
        {" 1e3 ", "JsonNumber(\"1e3\")"},
        {"9223372036854775807", "I64(9223372036854775807)"},
        {"9223372036854775808", "JsonNumber(\"9223372036854775808\")"},
        {"-9223372036854775808", "I64(-9223372036854775808)"},
        {"-9223372036854775809", "JsonNumber(\"-9223372036854775809\")"},
        {"[9223372036854775807,9223372036854775808,18446744073709551616,-9223372036854775809,-0.0]",
         "Array([I64(9223372036854775807), JsonNumber(\"9223372036854775808\"), "
         "JsonNumber(\"18446744073709551616\"), JsonNumber(\"-9223372036854775809\"), JsonNumber(\"-0.0\")])"},
        {"\"a\\u00e9\\n\"", "Str(\"a\xc3\xa9\\n\")"},
        {"   ", "Null"},
        {"", "Null"},
        {"null", "Null"},
        {"true", "Bool(true)"},
        {"false", "Bool(false)"},
        // Outside a checked document only the first character decides a literal.
        {"nonsense", "Null"},
        {"[]", "Array([])"},
        {"{}", "Object([])"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(read(text), expected) << text;

    // Truncated input, a key without a value, text after the end and a leading zero must all fail
    // as JSON errors. Only the start of the message is compared, since the column differs from
    // case to case.
    for (const char* bad : {"[1,", "{\"a\"}", "\"abc", "[1] x", "{\"a\":01}"}) {
        auto v = json_to_cached(bad);
        ASSERT_FALSE(v) << bad;
        EXPECT_EQ(v.error().kind(), Error::Kind::Json);
        EXPECT_TRUE(v.error().display().starts_with("parse error at line 1, column ")) << v.error().display();
    }
}

TEST(JsonForm, WritesStoredOrderButRangeBoundsAsTrees) {
    const DecodedValue obj = Object{{{"b", I64{1}}, {"a", I64{2}}}};
    EXPECT_EQ(written(obj), "{\"b\":1,\"a\":2}");
    // The same object that was just written as b, a appears as a, b inside a range, because the
    // bound goes through the tree form.
    EXPECT_EQ(written(bounded(obj)),
              "{\"empty\":false,\"inc_lower\":true,\"inc_upper\":false,\"lower\":{\"a\":2,\"b\":1},\"upper\":null}");
    // Repeated keys survive in stored form, but the tree holds one entry per key and the later
    // value 2 replaces 1.
    const DecodedValue repeated = Object{{{"a", I64{1}}, {"a", I64{2}}}};
    EXPECT_EQ(written(repeated), "{\"a\":1,\"a\":2}");
    EXPECT_EQ(tree_text(repeated), "{\"a\":2}");

    EXPECT_EQ(written(JsonNumber{"1e400"}), "1e400");
    // 1e400 is beyond the largest double, about 1.8e308, so the tree has no number for it and
    // gives null.
    EXPECT_EQ(tree_text(JsonNumber{"1e400"}), "null");
    EXPECT_NE(written(bounded(JsonNumber{"1e400"})).find("\"lower\":null"), std::string::npos);
    // The tree reads the number as a double, which loses the trailing zero.
    EXPECT_EQ(tree_text(JsonNumber{"1.50"}), "1.5");
    // This is the largest unsigned 64-bit integer; its digits come out exact, which a double could
    // not hold.
    EXPECT_EQ(tree_text(JsonNumber{"18446744073709551615"}), "18446744073709551615");
    EXPECT_EQ(tree_text(JsonNumber{"-9223372036854775808"}), "-9223372036854775808");
    // JsonNumber can carry text that is not a single number. The tree form gives null both for a
    // quoted string and for two numbers in a row.
    EXPECT_EQ(tree_text(JsonNumber{"\"text\""}), "null");
    EXPECT_EQ(tree_text(JsonNumber{"1 2"}), "null");
}

TEST(JsonForm, EveryVariantHasItsForm) {
    // JSON has no NaN or infinity, so both are written as null.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Range empty = Range::make_empty();
    const std::pair<DecodedValue, const char*> cases[] = {
        {DecodedValue{}, "null"},
        {Bool{true}, "true"},
        {I64{-7}, "-7"},
        {F64{1.0}, "1.0"},
        {F64{0.1}, "0.1"},
        {F64{1e20}, "1e20"},
        {F64{nan}, "null"},
        {F64{-std::numeric_limits<double>::infinity()}, "null"},
        {Str{"q\"\\/\b\f\n\r\t\x01\x1f\x7f\xc3\xa9"}, "\"q\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xc3\xa9\""},
        {Bytes{{0xDE, 0xAD}}, "\"dead\""},
        {Bytes{}, "\"\""},
        {Uuid{{0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
         "\"00112233-4455-6677-8899-aabbccddeeff\""},
        {Decimal{"1.50"}, "\"1.50\""},
        {Interval{1, 2, 3}, "{\"days\":2,\"microseconds\":3,\"months\":1}"},
        {Date{-1}, "{\"days_since_2000_01_01\":-1}"},
        {Time{5}, "{\"microseconds_since_midnight\":5}"},
        {Timestamp{6}, "{\"microseconds_since_2000_01_01\":6}"},
        {Timestamptz{7}, "{\"microseconds_since_2000_01_01_utc\":7}"},
        {Array{{I64{1}, Str{"a"}}}, "[1,\"a\"]"},
        {Composite{{DecodedValue{}, Bool{false}}}, "[null,false]"},
        {Array{}, "[]"},
        {Object{}, "{}"},
        {empty, "{\"empty\":true,\"inc_lower\":false,\"inc_upper\":false,\"lower\":null,\"upper\":null}"},
        {JsonNumber{"-1.5e-3"}, "-1.5e-3"},
    };
    // In the string case, control characters below 0x20 are escaped, by short forms where JSON has
    // them, while the slash, 0x7f and UTF-8 bytes pass through unchanged.
    for (const auto& [v, text] : cases) {
        EXPECT_EQ(written(v), text) << debug_string(v);
        // Outside objects, arrays and JSON numbers the writer is the tree form.
        if (!v.is<Object>() && !v.is<Array>() && !v.is<Composite>() && !v.is<JsonNumber>()) {
            EXPECT_EQ(tree_text(v), text) << debug_string(v);
        }
    }
}

// jsonb keeps numbers as NUMERIC, so a document may hold numbers no double
// can: they are read with their text kept, like every other non-integer.
TEST(JsonForm, NumbersBeyondADoubleKeepTheirText) {
    // A 1 followed by 400 zeros: too large for a double even though it is written without an
    // exponent.
    const std::string huge = "1" + std::string(400, '0');
    const std::pair<std::string, std::string> cases[] = {
        {"{\"n\": 1e400}", "Object([(\"n\", JsonNumber(\"1e400\"))])"},
        {"1e400", "JsonNumber(\"1e400\")"},
        {"[-1E+400,1e-400,1.5,2,18446744073709551616]",
         "Array([JsonNumber(\"-1E+400\"), JsonNumber(\"1e-400\"), JsonNumber(\"1.5\"), I64(2), "
         "JsonNumber(\"18446744073709551616\")])"},
        {"[" + huge + ", -" + huge + ".5]",
         "Array([JsonNumber(\"" + huge + "\"), JsonNumber(\"-" + huge + ".5\")])"},
        // Number-like text inside strings (escaped quotes included) is text.
        {"{\"s\":\"\\\" 2e400\",\"t\":\"3e400\",\"n\":4e400,\"m\":-5}",
         "Object([(\"m\", I64(-5)), (\"n\", JsonNumber(\"4e400\")), (\"s\", Str(\"\\\" 2e400\")), "
         "(\"t\", Str(\"3e400\"))])"},
    };
    for (const auto& [text, expected] : cases) {
        auto v = json_document_to_cached(text);
        // The error is only evaluated when the assertion fails, so a good result is never asked
        // for one. The text is cut to 40 characters because some cases run to hundreds of digits.
        ASSERT_TRUE(v) << text.substr(0, 40) << ": " << v.error().display();
        EXPECT_EQ(debug_string(*v), expected) << text.substr(0, 40);
    }
    // Written back as read; only the tree form, which has doubles, loses them.
    auto doc = json_document_to_cached("{\"a\":[1e400,-2.5e999]}");
    ASSERT_TRUE(doc);
    EXPECT_EQ(written(*doc), "{\"a\":[1e400,-2.5e999]}");
    EXPECT_EQ(tree_text(*doc), "{\"a\":[null,null]}");
    // A document that is broken elsewhere fails as it would without the wide
    // number, at the same place.
    auto broken = json_document_to_cached("[1e400, tru]");
    // 0.000 is as long as 1e400, so the bad literal sits at the same column in both documents and
    // the messages can be compared whole.
    auto same = json_document_to_cached("[0.000, tru]");
    ASSERT_FALSE(broken);
    ASSERT_FALSE(same);
    EXPECT_EQ(broken.error().kind(), Error::Kind::Json);
    EXPECT_EQ(broken.error().display(), same.error().display());
}

TEST(JsonForm, ReadAndWriteAgree) {
    const char* docs[] = {
        "{\"a\":[1,2.50,{\"c\":null}],\"b\":\"x\\u0000y\",\"c\":18446744073709551616}",
        "[[],{},[[true]],-0.0,1E+2]",
    };
    // Writing what was read must reach a fixed point: a second read and write gives the same text.
    // Comparing parsed documents at the end leaves key order and number spelling out of account,
    // so 2.50 equals 2.5.
    for (const char* doc : docs) {
        auto v = json_to_cached(doc);
        ASSERT_TRUE(v) << doc;
        const auto once = written(*v);
        auto again = json_to_cached(once);
        ASSERT_TRUE(again) << once;
        EXPECT_EQ(written(*again), once);
        // The standard reader sees the same document.
        EXPECT_EQ(nlohmann::json::parse(once), nlohmann::json::parse(doc)) << once;
    }
}

}  // namespace
