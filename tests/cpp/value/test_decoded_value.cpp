#include <gtest/gtest.h>

#include <limits>

#include "value/cached_entry.hpp"
#include "value/decoded_value.hpp"

namespace {

using namespace zorva::value;

DecodedValue range_value(std::optional<DecodedValue> lower, std::optional<DecodedValue> upper, bool inc_lower,
                   bool inc_upper) {
    Range r;
    if (lower) r.lower = std::make_unique<DecodedValue>(std::move(*lower));
    if (upper) r.upper = std::make_unique<DecodedValue>(std::move(*upper));
    r.inc_lower = inc_lower;
    r.inc_upper = inc_upper;
    return r;
}

TEST(DecodedValueDebug, EveryVariantPrintsItsNameAndPayload) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<DecodedValue, const char*> cases[] = {
        {DecodedValue{}, "Null"},
        {Bool{true}, "Bool(true)"},
        {I64{-5}, "I64(-5)"},
        {F64{1.0}, "F64(1.0)"},
        {F64{0.1}, "F64(0.1)"},
        {F64{-0.0}, "F64(-0.0)"},
        {F64{1e16}, "F64(1e16)"},
        {F64{1.5e-7}, "F64(1.5e-7)"},
        {F64{0.0001}, "F64(0.0001)"},
        {F64{123456.5}, "F64(123456.5)"},
        {F64{nan}, "F64(NaN)"},
        {F64{-inf}, "F64(-inf)"},
        {Str{"a\"b\\c\nd\te\x01\x7f" "\xc3\xa9"}, "Str(\"a\\\"b\\\\c\\nd\\te\\u{1}\\u{7f}\xc3\xa9\")"},
        {Str{std::string("\0", 1)}, "Str(\"\\0\")"},
        {Bytes{{1, 2}}, "Bytes([1, 2])"},
        {Bytes{}, "Bytes([])"},
        {Uuid{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255}},
         "Uuid([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255])"},
        {Decimal{"1.50"}, "Decimal(\"1.50\")"},
        {Interval{1, 2, 3}, "Interval { months: 1, days: 2, microseconds: 3 }"},
        {Date{-1}, "Date(-1)"},
        {Time{1000000}, "Time(1000000)"},
        {Timestamp{5}, "Timestamp(5)"},
        {Timestamptz{5}, "Timestamptz(5)"},
        {Array{{I64{1}, DecodedValue{}}}, "Array([I64(1), Null])"},
        {Array{}, "Array([])"},
        {Composite{}, "Composite([])"},
        {Object{{{"a", I64{1}}, {"a", Str{"x"}}}}, "Object([(\"a\", I64(1)), (\"a\", Str(\"x\"))])"},
        {range_value(DecodedValue{I64{1}}, std::nullopt, true, false),
         "Range { lower: Some(I64(1)), upper: None, inc_lower: true, inc_upper: false, empty: false }"},
        {Range::make_empty(), "Range { lower: None, upper: None, inc_lower: false, inc_upper: false, empty: true }"},
        {JsonNumber{"1e3"}, "JsonNumber(\"1e3\")"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(debug_string(v), text);
}

TEST(DecodedValueDebug, KindsKeepTheirStoredPositions) {
    // The position is the tag byte of the archived form in the cache files.
    const std::pair<DecodedValue, std::uint8_t> cases[] = {
        {DecodedValue{}, 0},   {Bool{}, 1},     {I64{}, 2},       {F64{}, 3},         {Str{}, 4},
        {Bytes{}, 5},          {Uuid{}, 6},     {Decimal{}, 7},   {Interval{}, 8},    {Date{}, 9},
        {Time{}, 10},          {Timestamp{}, 11}, {Timestamptz{}, 12}, {Array{}, 13}, {Composite{}, 14},
        {Object{}, 15},        {Range{}, 16},   {JsonNumber{}, 17},
    };
    for (const auto& [v, tag] : cases) EXPECT_EQ(static_cast<std::uint8_t>(v.kind()), tag) << debug_string(v);
}

TEST(DecodedValueCopy, CopiesAreDeepAndKeepOrder) {
    DecodedValue original = Object{{{"k", Array{{Str{"one"}, range_value(DecodedValue{I64{1}}, std::nullopt, true, false)}}},
                                    {"k", I64{2}}}};
    const std::string before = debug_string(original);
    DecodedValue copy = original;
    // The copy shares nothing: its range bound is a separate allocation and it
    // outlives the original unchanged.
    const auto& orig_range = original.get<Object>().pairs[0].second.get<Array>().items[1].get<Range>();
    const auto& copy_range = copy.get<Object>().pairs[0].second.get<Array>().items[1].get<Range>();
    EXPECT_NE(orig_range.lower.get(), copy_range.lower.get());
    original = DecodedValue{};
    EXPECT_EQ(debug_string(copy), before);
    EXPECT_EQ(copy.get<Object>().pairs.size(), 2u);

    Range r = copy_range;
    r = copy_range;  // self-contained assignment of a copy
    EXPECT_EQ(debug_string(DecodedValue{r}),
              "Range { lower: Some(I64(1)), upper: None, inc_lower: true, inc_upper: false, empty: false }");

    zorva::value::CachedEntry entry{{copy, I64{7}}, {"public.a", "public.b"}};
    const auto entry_copy = entry;
    entry.rows.clear();
    EXPECT_EQ(entry_copy.rows.size(), 2u);
    EXPECT_EQ(debug_string(entry_copy.rows[0]), before);
}

}  // namespace
