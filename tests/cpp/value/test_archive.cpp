#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "value/archive.hpp"
#include "value/cached_entry.hpp"
#include "value/decoded_value.hpp"

namespace {

using namespace zorva::value;
using Bytes8 = std::vector<std::uint8_t>;

Bytes8 archive(const CachedEntry& e) {
    Bytes8 out;
    auto ok = archive_entry(e, out);
    EXPECT_TRUE(ok.has_value()) << ok.error().display();
    return out;
}

Bytes8 archive(const DecodedValue& v) {
    Bytes8 out;
    auto ok = archive_value(v, out);
    EXPECT_TRUE(ok.has_value()) << ok.error().display();
    return out;
}

// Little-endian bytes of a 32-bit word, for building expected archives.
void le32(Bytes8& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void le64(Bytes8& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void zeros(Bytes8& b, std::size_t n) { b.insert(b.end(), n, 0); }
void text(Bytes8& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
void root(Bytes8& b, std::int32_t rows_off, std::uint32_t rows, std::int32_t tags_off, std::uint32_t tags) {
    le32(b, static_cast<std::uint32_t>(rows_off));
    le32(b, rows);
    le32(b, static_cast<std::uint32_t>(tags_off));
    le32(b, tags);
}

DecodedValue range(std::optional<DecodedValue> lower, std::optional<DecodedValue> upper, bool inc_lower,
                   bool inc_upper) {
    Range r;
    if (lower) r.lower = std::make_unique<DecodedValue>(std::move(*lower));
    if (upper) r.upper = std::make_unique<DecodedValue>(std::move(*upper));
    r.inc_lower = inc_lower;
    r.inc_upper = inc_upper;
    return r;
}

std::string debug(const CachedEntry& e) {
    std::string out;
    for (const auto& row : e.rows) {
        append_debug(row, out);
        out += '\n';
    }
    for (const auto& tag : e.tags) {
        append_debug_str(tag, out);
        out += '\n';
    }
    return out;
}

// An entry holding every variant, nested, with texts on both sides of the
// inline limit, empty lists and byte strings, and repeated tags.
CachedEntry rich_entry() {
    CachedEntry e;
    e.rows.emplace_back(Null{});
    e.rows.emplace_back(Bool{true});
    e.rows.emplace_back(I64{std::numeric_limits<std::int64_t>::min()});
    e.rows.emplace_back(F64{-0.0});
    e.rows.emplace_back(F64{std::numeric_limits<double>::quiet_NaN()});
    e.rows.emplace_back(Str{"short"});
    e.rows.emplace_back(Str{"a text longer than eight bytes, with \xc3\xa9 and \xf0\x9f\x98\x80"});
    e.rows.emplace_back(Bytes{});
    e.rows.emplace_back(Bytes{{0, 1, 0xFF, 0x80}});
    e.rows.emplace_back(Uuid{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255}});
    e.rows.emplace_back(Decimal{"-12345678901234567890.000001"});
    e.rows.emplace_back(Interval{-1, 2, -3});
    e.rows.emplace_back(Date{-730120});
    e.rows.emplace_back(Time{86399999999});
    e.rows.emplace_back(Timestamp{std::numeric_limits<std::int64_t>::max()});
    e.rows.emplace_back(Timestamptz{-5});
    e.rows.emplace_back(Array{});
    e.rows.emplace_back(Composite{});
    e.rows.emplace_back(Object{});
    e.rows.emplace_back(Range::make_empty());
    e.rows.emplace_back(JsonNumber{"1.5e300"});
    Object obj;
    obj.pairs.emplace_back("k", I64{1});
    obj.pairs.emplace_back("a key of some length", Array{{Str{"x"}, Str{"another long text"}, Null{}}});
    obj.pairs.emplace_back("k", range(DecodedValue{Str{"lower bound text"}}, DecodedValue{Date{3}}, true, false));
    e.rows.emplace_back(Composite{{I64{42}, std::move(obj), range(std::nullopt, DecodedValue{Bytes{{9, 9}}}, false, true),
                                   Array{{Array{{Array{}}}, Composite{{Bool{false}}}}}}});
    e.tags = {"public.person", "public.a", "", "public.person", "s.\xc3\xa9t\xc3\xa9"};
    return e;
}

TEST(Archive, EmptyEntryIsTheRootAlone) {
    Bytes8 want;
    root(want, 0, 0, -8, 0);
    EXPECT_EQ(archive(CachedEntry{}), want);
}

TEST(Archive, OneIntegerRow) {
    CachedEntry e;
    e.rows.emplace_back(I64{7});
    Bytes8 want{2};
    zeros(want, 7);
    le64(want, 7);
    zeros(want, 8);
    root(want, -24, 1, -8, 0);
    ASSERT_EQ(want.size(), 40u);
    EXPECT_EQ(archive(e), want);
}

TEST(Archive, TagsInlineAndOutOfLine) {
    {
        // Exactly eight bytes: inline, no 0xFF.
        CachedEntry e;
        e.tags = {"public.a"};
        Bytes8 want;
        text(want, "public.a");
        root(want, -8, 0, -16, 1);
        EXPECT_EQ(archive(e), want);
    }
    {
        CachedEntry e;
        e.tags = {"public.abcde"};
        Bytes8 want;
        text(want, "public.abcde");
        le32(want, 0x8C);  // (12 >> 6) << 8 | 0x80 | 12
        le32(want, static_cast<std::uint32_t>(-12));
        root(want, -20, 0, -16, 1);
        EXPECT_EQ(archive(e), want);
    }
}

TEST(Archive, TextForms) {
    const auto str_record = [](const Bytes8& header) {
        Bytes8 b(24, 0);
        b[0] = 4;
        std::copy(header.begin(), header.end(), b.begin() + 4);
        return b;
    };
    EXPECT_EQ(archive(DecodedValue{Str{"abc"}}), str_record({'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(archive(DecodedValue{Str{""}}), str_record(Bytes8(8, 0xFF)));
    EXPECT_EQ(archive(DecodedValue{Str{"12345678"}}), str_record({'1', '2', '3', '4', '5', '6', '7', '8'}));

    Bytes8 want;
    text(want, "hello world!");
    zeros(want, 4);  // pad to 8 for the record at 16
    const Bytes8 header = {0x8C, 0, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF};  // offset 0 - 20
    const Bytes8 rec = str_record(header);
    want.insert(want.end(), rec.begin(), rec.end());
    EXPECT_EQ(archive(DecodedValue{Str{"hello world!"}}), want);

    // A length above 63 spills into the upper bytes of the header word.
    const auto hundred = archive(DecodedValue{Decimal{std::string(100, '9')}});
    ASSERT_EQ(hundred.size(), 128u);
    EXPECT_EQ(hundred[104], 7);  // Decimal
    EXPECT_EQ(Bytes8(hundred.begin() + 108, hundred.begin() + 116),
              (Bytes8{0xA4, 0x01, 0, 0, 0x94, 0xFF, 0xFF, 0xFF}));  // (1 << 8) | 0x80 | 36, offset -108
}

TEST(Archive, RangeWithoutLowerBound) {
    Bytes8 want{2};  // the upper bound's record
    zeros(want, 7);
    le64(want, 5);
    zeros(want, 8);
    want.push_back(16);
    zeros(want, 3);
    want.push_back(0);  // lower absent
    zeros(want, 3);
    le32(want, 0);      // and its offset zero
    want.push_back(1);  // upper present
    zeros(want, 3);
    le32(want, static_cast<std::uint32_t>(-40));  // 0 - (24 + 16)
    want.insert(want.end(), {0, 1, 0, 0});
    ASSERT_EQ(want.size(), 48u);
    EXPECT_EQ(archive(range(std::nullopt, DecodedValue{I64{5}}, false, true)), want);
}

TEST(Archive, BytesDependOnlyOnTheValue) {
    const CachedEntry e = rich_entry();
    EXPECT_EQ(archive(e), archive(e));
    const DecodedValue ab = Object{{{"a", I64{1}}, {"b", I64{2}}}};
    const DecodedValue ba = Object{{{"b", I64{2}}, {"a", I64{1}}}};
    EXPECT_EQ(archive(ab), archive(ab));
    EXPECT_NE(archive(ab), archive(ba));
    EXPECT_EQ(archive(DecodedValue{}), Bytes8(24, 0));
}

TEST(Archive, ReadsBackWhatItWrote) {
    const CachedEntry e = rich_entry();
    const Bytes8 bytes = archive(e);
    auto back = read_entry(bytes);
    ASSERT_TRUE(back.has_value()) << back.error().display();
    EXPECT_EQ(debug(*back), debug(e));
    // Bit patterns too (NaN, -0.0): the archive of what was read is the same.
    EXPECT_EQ(archive(*back), bytes);
    EXPECT_TRUE(std::signbit(back->rows[3].get<F64>().value));

    // The reader needs no alignment.
    Bytes8 shifted(1, 0);
    shifted.insert(shifted.end(), bytes.begin(), bytes.end());
    auto again = read_entry(std::span(shifted).subspan(1));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(debug(*again), debug(e));
}

// A scalar inside `levels` values that nest, taking turns among the four kinds.
DecodedValue nested(std::size_t levels) {
    DecodedValue v = I64{1};
    for (std::size_t i = 0; i < levels; ++i) {
        switch (i % 4) {
            case 0: {
                Array a;
                a.items.push_back(std::move(v));
                v = std::move(a);
                break;
            }
            case 1: {
                Object o;
                o.pairs.emplace_back("a key", std::move(v));
                v = std::move(o);
                break;
            }
            case 2: {
                Range r;
                r.upper = std::make_unique<DecodedValue>(std::move(v));
                v = std::move(r);
                break;
            }
            default: {
                Composite c;
                c.items.push_back(std::move(v));
                v = std::move(c);
            }
        }
    }
    return v;
}

TEST(Archive, NestingLimitIsTheSameForWriterAndReader) {
    // A row is at depth 0, so kMaxArchiveDepth arrays around a scalar are the deepest.
    CachedEntry deepest;
    deepest.rows.push_back(nested(kMaxArchiveDepth));
    const Bytes8 bytes = archive(deepest);
    auto back = read_entry(bytes);
    ASSERT_TRUE(back.has_value()) << back.error().display();
    EXPECT_EQ(archive(*back), bytes);

    CachedEntry deeper;
    deeper.rows.push_back(nested(kMaxArchiveDepth + 1));
    Bytes8 out{1, 2, 3};
    auto refused = archive_entry(deeper, out);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().display().find("nested more than 2048 levels"), std::string::npos);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(archive_value(deeper.rows[0], out).has_value());
    EXPECT_TRUE(archive_value(deepest.rows[0], out).has_value());

    // The reader refuses the same depth, built by hand: a chain of arrays,
    // each record's list holding the record before it.
    const auto chain = [](std::size_t arrays) {
        Bytes8 b(24, 0);  // Null at 0
        for (std::size_t i = 1; i <= arrays; ++i) {
            b.push_back(13);
            zeros(b, 3);
            le32(b, static_cast<std::uint32_t>(-28));  // the record before: 24 * (i - 1) - (24 * i + 4)
            le32(b, 1);
            zeros(b, 12);
        }
        root(b, -24, 1, -8, 0);
        return b;
    };
    EXPECT_TRUE(read_entry(chain(kMaxArchiveDepth)).has_value());
    auto too_deep = read_entry(chain(kMaxArchiveDepth + 1));
    ASSERT_FALSE(too_deep.has_value());
    EXPECT_NE(too_deep.error().display().find("more than 2048 levels"), std::string::npos);
}

// Applies `edit` to the 40-byte archive of one I64 row.
Bytes8 edited(const std::function<void(Bytes8&)>& edit) {
    CachedEntry e;
    e.rows.emplace_back(I64{7});
    Bytes8 b = archive(e);
    edit(b);
    return b;
}

Bytes8 single_row(const Bytes8& record_area, std::size_t record_at) {
    // `record_area` ends where the root begins; the row's record is at `record_at`.
    Bytes8 b = record_area;
    const auto root_at = static_cast<std::int32_t>(b.size());
    root(b, static_cast<std::int32_t>(record_at) - root_at, 1, -8, 0);
    return b;
}

TEST(Archive, DamagedArchivesAreErrors) {
    const auto rec = [](std::uint8_t variant, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
        Bytes8 r(24, 0);
        r[0] = variant;
        for (auto [at, v] : bytes) r[at] = v;
        return r;
    };
    const auto with = [](Bytes8 b, std::size_t at, Bytes8 bytes) {
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    const std::pair<Bytes8, const char*> cases[] = {
        {{}, "0 bytes are too few"},
        {Bytes8(15, 0), "15 bytes are too few"},
        {edited([](Bytes8& b) { b[24] = 100; }), "points outside"},                  // rows past the end
        {edited([](Bytes8& b) { b[24] = 0xD0; b[25] = 0x8A; }), "points outside"},  // before the start
        {edited([](Bytes8& b) { b[28] = 0xFF; b[29] = 0xFF; b[30] = 0xFF; b[31] = 0xFF; }), "points outside"},
        {edited([](Bytes8& b) { b[36] = 1; }), "overlap"},  // a tag where the root is
        {edited([](Bytes8& b) { b[0] = 18; }), "unknown value variant 18"},
        {edited([](Bytes8& b) { b[0] = 0xFF; }), "unknown value variant 255"},
        {single_row(rec(1, {{1, 2}}), 0), "byte 1 holds 2 where 0 or 1 belongs"},
        {single_row(rec(16, {{4, 7}}), 0), "byte 4 holds 7"},
        {single_row(rec(16, {{22, 2}}), 0), "byte 22 holds 2"},
        {single_row(rec(4, {{4, 'a'}, {5, 0xFF}, {6, 'b'}}), 0), "not padded"},
        {single_row(rec(4, {{4, 0xC3}, {5, 0x28}, {6, 0xFF}, {7, 0xFF}, {8, 0xFF}, {9, 0xFF}, {10, 0xFF}, {11, 0xFF}}),
                    0),
         "not UTF-8"},
        {single_row(with(Bytes8(40, 0), 0, {0xED, 0xA0, 0x80, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 0, 0, 0, 0, 0, 0,
                                            4, 0, 0, 0, 0x8A, 0, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF}),
                    16),
         "not UTF-8"},  // an encoded surrogate, out of line
        {single_row(rec(4, {{4, 0x85}}), 0), "stored out of line"},
        {single_row(rec(4, {{4, 0x8A}, {8, 0x20}}), 0), "points outside"},
        // An array whose list is itself.
        {single_row(rec(13, {{4, 0xFC}, {5, 0xFF}, {6, 0xFF}, {7, 0xFF}, {8, 1}}), 0), "overlap"},
        // An array whose list holds itself and a second array pointing back.
        {single_row(with(with(Bytes8(48, 0), 0, {13, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF, 2}), 24,
                         {13, 0, 0, 0, 0xE4, 0xFF, 0xFF, 0xFF, 2}),
                    0),
         "overlap"},
    };
    for (const auto& [bytes, message] : cases) {
        auto r = read_entry(bytes);
        if (r.has_value()) {
            ADD_FAILURE() << "read: " << message;
            continue;
        }
        EXPECT_NE(r.error().display().find(message), std::string::npos) << r.error().display();
        EXPECT_EQ(r.error().display().rfind("invalid cache archive: ", 0), 0u);
    }
}

// Every byte of a valid archive changed in turn, and every truncation: the
// reader answers each with an entry or an error (the sanitizer builds check
// that it never reads outside the bytes), and whatever it accepts can be
// archived and read again.
TEST(Archive, EveryDamageIsSurvived) {
    const Bytes8 good = archive(rich_entry());
    std::size_t accepted = 0, refused = 0;
    const auto check = [&](std::span<const std::uint8_t> bytes) {
        auto r = read_entry(bytes);
        if (!r) {
            ++refused;
            return;
        }
        ++accepted;
        Bytes8 again;
        ASSERT_TRUE(archive_entry(*r, again).has_value());
        auto twice = read_entry(again);
        ASSERT_TRUE(twice.has_value()) << twice.error().display();
        EXPECT_EQ(debug(*twice), debug(*r));
    };
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (const std::uint8_t mask : {0x01, 0x10, 0x80, 0xFF}) {
            Bytes8 bad = good;
            bad[i] ^= mask;
            check(bad);
        }
    }
    for (std::size_t n = 0; n < good.size(); ++n) check(std::span(good).first(n));
    // Changed scalars and padding read fine; changed structure is caught.
    EXPECT_GT(accepted, 0u);
    EXPECT_GT(refused, 0u);
}

}  // namespace
