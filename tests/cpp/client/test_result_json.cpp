// The JSON text of result rows: the fixed text form of every kind of value.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "client/decode.hpp"
#include "client/result_json.hpp"
#include "client_support.hpp"

namespace zorva::client::testing {
namespace {

// In dates, timestamps and intervals the ends of the integer range stand for the infinities, while
// a value one step inside is an ordinary one. The tables below check both sides of that border.
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string json(const Value& v) {
    // write appends to its argument, so the string starts empty to hold the text of this value
    // alone.
    std::string out;
    write(v, out);
    return out;
}

Value object_of(std::vector<std::pair<std::string, Value>> fields, bool implicit_id = false) {
    // The type name stays unset. With `implicit_id` the writer leaves out the field `id`, so an
    // object of `id` and `name` comes out with the name alone.
    Object o;
    o.fields = std::move(fields);
    o.has_implicit_id = implicit_id;
    return o;
}

TEST(ResultJson, Scalars) {
    const std::pair<Value, const char*> cases[] = {
        {Null{}, "null"},
        {Bool{true}, "true"},
        {Bool{false}, "false"},
        {I64{-5}, "-5"},
        {I64{kI64Min}, "-9223372036854775808"},
        {F64{1.5}, "1.5"},
        {F64{2.0}, "2.0"},
        {F64{1e300}, "1e300"},
        {F64{-0.0}, "-0.0"},
        {F64{kNaN}, "null"},
        {F64{kInf}, "null"},
        {F64{-kInf}, "null"},
        {Str{"a\"b\nc\x1f/\xc3\xa9\x7f"}, "\"a\\\"b\\nc\\u001f/\xc3\xa9\x7f\""},
        {Str{"\b\t\f\r\\"}, "\"\\b\\t\\f\\r\\\\\""},
        {Str{"bad \xff utf-8"}, "\"\""},
        {Bytes{{'a', 'b', 'c'}}, "\"YWJj\""},
        {Bytes{{'a', 'b'}}, "\"YWI=\""},
        {Bytes{{'a'}}, "\"YQ==\""},
        {Bytes{{0xfb, 0xff}}, "\"+/8=\""},
        {Bytes{}, "\"\""},
        {Uuid{{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0, 1, 2, 3, 4, 5, 6, 0xff}},
         "\"12345678-9abc-def0-0001-0203040506ff\""},
        {Enum{"default::Mood", "happy"}, "\"happy\""},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(json(v), expected);
}

TEST(ResultJson, DecimalsAreBareOnlyWhenTheTextIsAFiniteJsonNumber) {
    // Two conditions must hold for a bare number. `.5`, `5.`, `+3` and `007` fail the JSON grammar
    // and are quoted; `1e400` fits it but lies past the largest double, so it is quoted as well.
    // `1e-400` stays bare, since dropping below the smallest double leads to zero, which is
    // finite.
    const std::pair<const char*, const char*> cases[] = {
        {"12.50", "12.50"},      {"-0", "-0"},           {"1e5", "1e5"},          {"1E-5", "1E-5"},
        {"0.000", "0.000"},      {"1e-400", "1e-400"},   {"NaN", "\"NaN\""},      {"Infinity", "\"Infinity\""},
        {"-Infinity", "\"-Infinity\""},                   {"1e400", "\"1e400\""},  {".5", "\".5\""},
        {"5.", "\"5.\""},        {"+3", "\"+3\""},       {"007", "\"007\""},      {"0x1p3", "\"0x1p3\""},
        {"", "\"\""},            {" 1", "\" 1\""},       {"1e", "\"1e\""},        {"inf", "\"inf\""},
    };
    // The expected text repeats the input character by character, so trailing zeros and a capital
    // E must survive.
    for (const auto& [text, expected] : cases) EXPECT_EQ(json(Decimal{text}), expected) << text;
}

TEST(ResultJson, Intervals) {
    // Months split into years and months, 14 giving 1Y2M; days stay apart; microseconds split into
    // hours, minutes and seconds, so 3,723 seconds give 1H2M3S. Each part carries its own sign:
    // -13 months are -1Y-1M. Parts that are zero are left out, and the T with them when there is
    // no time, but an interval of nothing at all is still PT0S.
    const std::tuple<std::int32_t, std::int32_t, std::int64_t, const char*> cases[] = {
        {14, 3, 3'723'000'000, "P1Y2M3DT1H2M3S"},
        {0, 0, 0, "PT0S"},
        {-13, 0, 0, "P-1Y-1M"},
        {0, 0, -5'400'000'000, "PT-1H-30M"},
        {0, 0, 1'500'000, "PT1.5S"},
        {0, 0, 500, "PT0.0005S"},
        {0, 2, 0, "P2D"},
        {0, -2, -1, "P-2DT-0.000001S"},
        {12, 0, 60'000'000, "P1YT1M"},
        // PostgreSQL's infinite intervals, every field at its extreme; one field
        // short of that is a duration.
        {kI32Min, kI32Min, kI64Min, "-infinity"},
        {kI32Max, kI32Max, kI64Max, "infinity"},
        {kI32Min, kI32Min, kI64Min + 1, "P-178956970Y-8M-2147483648DT-2562047788H-54.775807S"},
        {kI32Max, kI32Max, 0, "P178956970Y7M2147483647D"},
    };
    for (const auto& [months, days, micros, expected] : cases) {
        EXPECT_EQ(json(Interval{months, days, micros}), std::string("\"") + expected + "\"") << expected;
    }
}

TEST(ResultJson, DatesTimesAndTimestamps) {
    // Dates count days and timestamps count microseconds from 2000-01-01, so -1 is the last day or
    // the last microsecond of 1999. Years past 9999 get a plus sign, years before 0000 a minus. A
    // time of -1 wraps to the end of the day, whereas exactly 86,400 seconds is written as
    // 24:00:00. A timestamptz has the same text as a timestamp with +00:00 added, except for the
    // infinities, which get no offset.
    const std::pair<Value, const char*> cases[] = {
        {Date{0}, "2000-01-01"},
        {Date{-1}, "1999-12-31"},
        {Date{-746'482}, "-0044-03-15"},
        {Date{2'923'290}, "+10003-09-12"},
        {Date{-730'485}, "0000-01-01"},
        {Date{-730'486}, "-0001-12-31"},
        {Date{kI32Max}, "infinity"},
        {Date{kI32Min}, "-infinity"},
        {Time{45'296'789'000}, "12:34:56.789"},
        {Time{86'400'000'000}, "24:00:00"},  // the end of the day, not its start
        {Time{86'399'999'999}, "23:59:59.999999"},
        {Time{0}, "00:00:00"},
        {Time{-1}, "23:59:59.999999"},
        {Timestamp{0}, "2000-01-01T00:00:00"},
        {Timestamp{1'500'000}, "2000-01-01T00:00:01.5"},
        {Timestamp{-1}, "1999-12-31T23:59:59.999999"},
        {Timestamp{kI64Max}, "infinity"},
        {Timestamp{kI64Min}, "-infinity"},
        {Timestamp{kI64Max - 1}, "+294277-01-09T04:00:54.775806"},
        {Timestamp{kI64Min + 1}, "-290278-12-22T19:59:05.224193"},
        {Timestamptz{0}, "2000-01-01T00:00:00+00:00"},
        {Timestamptz{1'500'000}, "2000-01-01T00:00:01.5+00:00"},
        {Timestamptz{-1}, "1999-12-31T23:59:59.999999+00:00"},
        {Timestamptz{kI64Max}, "infinity"},
        {Timestamptz{kI64Min}, "-infinity"},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(json(v), std::string("\"") + expected + "\"") << expected;

    // Called directly, these functions give the text without the quotes that write puts around it.
    EXPECT_EQ(time(45'296'789'000), "12:34:56.789");
    EXPECT_EQ(timestamp(-1), "1999-12-31T23:59:59.999999");
    // The fraction has six digits with the trailing zeros cut: 250,000 microseconds are .250000
    // and so .25, while 1 needs all six. Zero gives nothing, not even the point.
    EXPECT_EQ(fraction_suffix(0), "");
    EXPECT_EQ(fraction_suffix(250'000), ".25");
    EXPECT_EQ(fraction_suffix(1), ".000001");
}

TEST(ResultJson, ContainersObjectsGroupsAndHits) {
    Range bounded;
    // The lower bound stays unset and is written as null, next to its inclusive flag.
    bounded.upper.emplace(I64{5});
    bounded.inc_upper = true;
    Range empty;
    // For an empty range the output has this one member; bounds and flags are not written.
    empty.empty = true;

    Group group;
    group.key = Object{{{"k", I64{1}}}, std::nullopt, false};
    // The grouping names are joined by a comma alone, whereas the other lists use a comma and a
    // space. The expected text depends on that difference.
    group.grouping = {"a", "b"};
    group.elements = {I64{1}, I64{2}};

    Group keyed_by_id;
    // The flag that removes `id` from an ordinary object has no effect on the key of a group: both
    // `id` and `n` are written.
    keyed_by_id.key = Object{{{"id", I64{1}}, {"n", I64{2}}}, std::nullopt, true};

    const std::pair<Value, const char*> cases[] = {
        {Array{{I64{1}, Str{"x"}, Null{}}}, "[1, \"x\", null]"},
        {Tuple{{I64{1}, Array{}}}, "[1, []]"},
        {Array{}, "[]"},
        {object_of({{"id", I64{1}}, {"name", Str{"x"}}}, true), "{\"name\": \"x\"}"},
        {object_of({{"id", I64{1}}}, true), "{}"},
        {object_of({}, true), "{}"},
        {object_of({{"id", I64{1}}, {"a", object_of({{"b", Bool{true}}})}}), "{\"id\": 1, \"a\": {\"b\": true}}"},
        {Value(std::move(group)), "{\"key\": {\"k\": 1}, \"grouping\": [\"a\",\"b\"], \"elements\": [1, 2]}"},
        {Value(std::move(keyed_by_id)), "{\"key\": {\"id\": 1, \"n\": 2}, \"grouping\": [], \"elements\": []}"},
        {Value(Range(bounded)), "{\"lower\": null, \"inc_lower\": false, \"upper\": 5, \"inc_upper\": true}"},
        {Value(empty), "{\"empty\": true}"},
        {VectorSearch{object_of({{"t", Str{"x"}}}), 0.5}, "{\"object\": {\"t\": \"x\"}, \"distance\": 0.5}"},
        {FtsSearch{Value(Null{}), kNaN}, "{\"object\": null, \"score\": null}"},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(json(v), expected);

    Group bad;
    // One name with invalid UTF-8 empties the whole grouping list, so the good name `a` is gone
    // too.
    bad.grouping = {"a", "\xff"};
    EXPECT_EQ(json(Value(std::move(bad))), "{\"key\": {}, \"grouping\": [], \"elements\": []}");
}

TEST(RowToJson, RootsAtPositionZeroReadTheRowItself) {
    const N user = object("", std::string("default::User"), 0, {scalar("id", 1), scalar("name", 2)}, true);
    // The row is the record here: slot 0 is its type text, slots 1 and 2 are the fields, and `id`
    // disappears because the shape marks it as implicit.
    EXPECT_EQ(row_to_json(user, comp({str("default::User"), i64(1), str("x")})), "{\"name\": \"x\"}");
    EXPECT_EQ(row_to_json(user, null()), "null");

    // With names the tuple is written as a JSON object, its elements paired with the names in
    // order.
    const N pair = N::Tuple{"", 0, {scalar("", 0), scalar("", 1)}, std::vector<std::string>{"a", "b"}, std::nullopt};
    EXPECT_EQ(row_to_json(pair, comp({i64(1), str("y")})), "{\"a\": 1, \"b\": \"y\"}");

    // Any other root reads its own slot of the row.
    EXPECT_EQ(row_to_json(scalar("", 0), comp({value::Decimal{"12.50"}})), "12.50");
    // The root sits at position 1, so slot 1 of the row is its record, and `a` reads slot 0 of
    // that record, which holds 3.
    const N shifted = object("", std::nullopt, 1, {scalar("a", 0)});
    EXPECT_EQ(row_to_json(shifted, comp({null(), comp({i64(3)})})), "{\"a\": 3}");
    const N timestamps = array("", 0, scalar("", 0));
    // Each array element is a record even when it holds one scalar, which is why the timestamps
    // are wrapped in composites of their own.
    const DecodedValue row = comp({arr({comp({value::Timestamptz{kI64Max}}), comp({value::Timestamptz{0}})})});
    EXPECT_EQ(row_to_json(timestamps, row),
              "[\"infinity\", \"2000-01-01T00:00:00+00:00\"]");
}

TEST(RowToJson, JsonNumbersKeepTheirText) {
    // What a jsonb column reads as: integers past 64 bits and fractions past a
    // double's digits are written as the document had them, not rounded
    // through a float; a number no float reaches is a string, as a decimal's is.
    const DecodedValue doc = obj({{"n", value::JsonNumber{"12345678901234567890123"}},
                                  {"f", value::JsonNumber{"0.1000000000000000055511151231257827"}},
                                  {"e", value::JsonNumber{"-1.5E-7"}},
                                  {"big", value::JsonNumber{"1" + std::string(400, '0')}},
                                  {"i", value::I64{-3}}});
    // `big` is a 1 with 400 zeros: good JSON grammar, but past the range of a double, so it gets
    // quotes like the decimal 1e400. The others stay bare and keep their spelling, the capital E
    // included.
    const std::string expected = "{\"n\": 12345678901234567890123, \"f\": 0.1000000000000000055511151231257827, "
                                 "\"e\": -1.5E-7, \"big\": \"1" + std::string(400, '0') + "\", \"i\": -3}";
    EXPECT_EQ(row_to_json(scalar("", 0), comp({doc})), expected);
    // The same document without a shape must give the same text as the scalar slot above, so the
    // two ways of reading a JSON column cannot drift apart.
    EXPECT_EQ(json(cached_to_value(doc)), expected);
    // Text that is no JSON number is read as a float, as before.
    EXPECT_EQ(json(cached_to_value(value::JsonNumber{"1.5x"})), "null");
}

}  // namespace
}  // namespace zorva::client::testing
