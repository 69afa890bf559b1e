// Random shapes over random rows: whatever the row holds, its JSON text is one
// document that a strict parser accepts; only a broken shape may end the
// call, and only with one of the two internal errors. Each --gtest_repeat
// round uses a new seed; the first round is always the same.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "client/decode.hpp"
#include "client/result_json.hpp"
#include "client_support.hpp"

namespace zorva::client::testing {
namespace {

using Rng = std::mt19937_64;

// The pool mixes valid text, characters that JSON must escape, names the decoder treats specially
// and broken UTF-8. The entry with a zero byte needs its length spelled out, since a view made
// from the bare literal would end at that byte and be empty.
const std::vector<std::string_view> kTexts = {
    "", "a", "__type__", "shop::Order", "public::Mood", "x\"y\\z", "\n\t\x01\x1f", "\xc3\xa9\xe2\x82\xac",
    "\xff", "\xc3", "\xed\xa0\x80", std::string_view("\0z", 2), "\x7f", "12.50", "NaN",
};
// Texts inside and outside the JSON number grammar, along with some that fit it but go beyond what
// a double can hold.
const std::vector<std::string_view> kNumbers = {
    "12.50", "-0", "0", "1e5", "1E+5", "1e-400", "1e400", "-1e400", ".5", "5.", "+3", "007", "0x1p3", "NaN",
    "Infinity", "-Infinity", "inf", "nan", "", " 1", "1 ", "1e", "--1", "1.5e3.2", "123456789012345678901234567890",
    "0.000000000000000000000000000000000000000000000000001", "-",
};

// Draws from 0 to n - 1. n must be at least 1: for 0 the upper end would wrap to the largest
// size_t.
std::size_t below(Rng& rng, std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }

template <class Int>
Int any_int(Rng& rng) {
    // Half of the draws are the two extremes, which dates and timestamps write as infinities. A
    // quarter are small numbers from -100 to 99, and the rest keep the low bits of a 64-bit draw.
    switch (below(rng, 4)) {
        case 0: return std::numeric_limits<Int>::max();
        case 1: return std::numeric_limits<Int>::min();
        case 2: return static_cast<Int>(below(rng, 200)) - 100;
        default: return static_cast<Int>(rng());
    }
}

double any_double(Rng& rng) {
    constexpr double kValues[] = {0.0, -0.0, 1.5, 1e300, -1e-310, 1e16, 1e-5,
                                  std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min()};
    // Half of the draws come from the table of edge values. The others are random bit patterns,
    // which can be any double at all, subnormals and NaNs included.
    if (below(rng, 2) == 0) return kValues[below(rng, std::size(kValues))];
    const std::uint64_t bits = rng();
    double d = 0;
    // Copying the bytes is the defined way to read an integer's bits as a double; a pointer cast
    // would break the aliasing rules.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::string any_text(Rng& rng, const std::vector<std::string_view>& pool) {
    std::string out;
    // Zero, one or two entries are joined, so two good numbers can make a bad one: `0` and `1e5`
    // give `01e5`.
    for (std::size_t n = below(rng, 3); n > 0; --n) out += pool[below(rng, pool.size())];
    // One text in eight gets a random byte at its end. After valid UTF-8, a byte of 0x80 or more
    // makes the text invalid.
    if (below(rng, 8) == 0) out += static_cast<char>(rng());
    return out;
}

DecodedValue any_value(Rng& rng, int depth) {
    // At depth 4 the draw stops before case 13, so no container is made and the recursion ends:
    // containers can occur at depths 0 to 3. The bound 13 is tied to the order of the cases, so a
    // new leaf kind has to go before the containers and raise it.
    const std::size_t kinds = depth > 3 ? 13 : 18;
    switch (below(rng, kinds)) {
        case 0: return value::Null{};
        case 1: return value::Bool{below(rng, 2) == 0};
        case 2: return value::I64{any_int<std::int64_t>(rng)};
        case 3: return value::F64{any_double(rng)};
        case 4: return value::Str{any_text(rng, kTexts)};
        case 5: {
            value::Bytes b;
            for (std::size_t n = below(rng, 5); n > 0; --n) b.value.push_back(static_cast<std::uint8_t>(rng()));
            return b;
        }
        case 6: {
            value::Uuid u;
            for (auto& b : u.value) b = static_cast<std::uint8_t>(rng());
            return u;
        }
        case 7: return value::Decimal{any_text(rng, kNumbers)};
        case 8:
            return value::Interval{any_int<std::int32_t>(rng), any_int<std::int32_t>(rng),
                                   any_int<std::int64_t>(rng)};
        case 9: return value::Date{any_int<std::int32_t>(rng)};
        case 10: return value::Time{any_int<std::int64_t>(rng)};
        case 11: return value::Timestamp{any_int<std::int64_t>(rng)};
        case 12: return value::Timestamptz{any_int<std::int64_t>(rng)};
        case 13:
        // Two labels share this branch, which makes lists twice as likely as objects or ranges.
        case 14: {
            std::vector<DecodedValue> items;
            for (std::size_t n = below(rng, 5); n > 0; --n) items.push_back(any_value(rng, depth + 1));
            if (below(rng, 2) == 0) return value::Array{std::move(items)};
            return value::Composite{std::move(items)};
        }
        case 15: {
            value::Object o;
            // Keys are drawn independently, so an object can hold the same key twice or an empty
            // one.
            for (std::size_t n = below(rng, 4); n > 0; --n)
                o.pairs.emplace_back(any_text(rng, kTexts), any_value(rng, depth + 1));
            return o;
        }
        case 16: {
            if (below(rng, 4) == 0) return value::Range::make_empty();
            value::Range r;
            // A bound can be of any kind, even a container or another range. Its inclusive flag is
            // drawn whether or not the bound is there.
            if (below(rng, 2) == 0) r.lower = std::make_unique<DecodedValue>(any_value(rng, depth + 1));
            if (below(rng, 2) == 0) r.upper = std::make_unique<DecodedValue>(any_value(rng, depth + 1));
            r.inc_lower = below(rng, 2) == 0;
            r.inc_upper = below(rng, 2) == 0;
            return r;
        }
        default: return value::JsonNumber{any_text(rng, kNumbers)};
    }
}

std::vector<sql::JsonMember> any_members(Rng& rng, int depth);

sql::JsonMember any_member(Rng& rng, int depth, bool keyed) {
    sql::JsonMember m;
    if (keyed) m.key = any_text(rng, kTexts);
    // From depth 3 on the draw leaves out the tuple, the one kind with members of its own, which
    // ends the recursion between any_member and any_members.
    switch (below(rng, depth > 2 ? 3 : 4)) {
        case 0: m.kind = sql::JsonMemberKind::Scalar{}; break;
        case 1: m.kind = sql::JsonMemberKind::Decimal{}; break;
        case 2: m.kind = sql::JsonMemberKind::Enum{any_text(rng, kTexts)}; break;
        default: m.kind = sql::JsonMemberKind::Tuple{std::nullopt, any_members(rng, depth + 1)};
    }
    return m;
}

std::vector<sql::JsonMember> any_members(Rng& rng, int depth) {
    std::vector<sql::JsonMember> members;
    // Now and then a layout that mixes keyed and keyless members.
    const std::size_t mixing = below(rng, 20);
    // One draw for the whole layout, so usually either all members have a key or none has.
    const bool keyed = below(rng, 2) == 0;
    for (std::size_t n = below(rng, 4); n > 0; --n) {
        // In one layout out of twenty each member draws for itself, which can give the mix that
        // ends in the `named branch` error. With a single member, or by chance, such a layout is
        // still sound.
        members.push_back(any_member(rng, depth, mixing == 0 ? below(rng, 2) == 0 : keyed));
    }
    return members;
}

// Lists in any_value hold up to four items, so positions 0 to 3 either hit a slot or run past the
// end of a short record.
std::size_t any_position(Rng& rng) { return below(rng, 4); }

// Declared ahead because any_shapes and any_shape call each other. The default for `pointer`
// stands here and may not be repeated at the definition.
N any_shape(Rng& rng, int depth, bool pointer = false);

// Pointers and group keys are now and then of a kind that cannot stand there.
std::vector<N> any_shapes(Rng& rng, int depth, bool pointers) {
    std::vector<N> nodes;
    for (std::size_t n = below(rng, 4); n > 0; --n) {
        // With `pointers` set, 29 draws out of 30 ask for a fitting kind and the last takes any.
        // This keeps broken shapes rare enough for the count that the test checks after its loop.
        nodes.push_back(any_shape(rng, depth + 1, pointers && below(rng, 30) != 0));
    }
    return nodes;
}

std::optional<std::string> any_type(Rng& rng) {
    // A missing type name and an empty one are different inputs, and both occur.
    if (below(rng, 3) == 0) return std::nullopt;
    return any_text(rng, kTexts);
}

N any_shape(Rng& rng, int depth, bool pointer) {
    // The case labels below that can stand as pointers: scalar, object, array, tuple, named tuple
    // and enum. The numbers are tied to the switch, so renumbering its cases means changing this
    // list as well.
    constexpr std::size_t kPointerKinds[] = {0, 3, 4, 5, 6, 7};
    // Deep down only the kinds without children.
    std::size_t kind = depth > 3 ? (below(rng, 8) == 0 ? 1 + below(rng, 2) : 0) : below(rng, 11);
    // Replaces the draw above for pointers. At depth 4 they are plain scalars, because raw and
    // JSON scalars cannot stand there.
    if (pointer) kind = depth > 3 ? 0 : kPointerKinds[below(rng, std::size(kPointerKinds))];
    switch (kind) {
        case 0: return scalar(any_text(rng, kTexts), any_position(rng));
        case 1: return N::RawScalar{};
        case 2: return N::JsonScalar{};
        case 3: return object(any_text(rng, kTexts), any_type(rng), any_position(rng),
                              any_shapes(rng, depth, true), below(rng, 2) == 0);
        case 4: return array(any_text(rng, kTexts), any_position(rng), any_shape(rng, depth + 1));
        case 5: {
            std::optional<std::vector<std::string>> names;
            if (below(rng, 2) == 0) {
                names.emplace();
                // The names have a length of their own, so there can be fewer or more of them than
                // elements; decoding pairs up to the shorter list.
                for (std::size_t n = below(rng, 4); n > 0; --n) names->push_back(any_text(rng, kTexts));
            }
            // The name can come out as `__type__`, which is refused for a tuple among pointers, so
            // even a fitting kind may end in the shape error.
            return N::Tuple{any_text(rng, kTexts), any_position(rng), any_shapes(rng, depth, false), std::move(names),
                            any_type(rng)};
        }
        case 6: {
            std::optional<std::vector<sql::JsonMember>> members;
            // A third of the named tuples have no layout, which sends their value down the path
            // that goes by its own kind.
            if (below(rng, 3) != 0) members = any_members(rng, depth);
            return N::NamedTuple{any_text(rng, kTexts), any_position(rng), any_type(rng), std::move(members),
                                 below(rng, 2) == 0};
        }
        case 7: return enum_node(any_text(rng, kTexts), any_position(rng), any_text(rng, kTexts));
        case 8: return N::VectorSearch{any_position(rng), any_position(rng), Box<N>(any_shape(rng, depth + 1))};
        case 9: return N::FtsSearch{any_position(rng), any_position(rng), Box<N>(any_shape(rng, depth + 1))};
        default:
            // The keys are drawn as pointers because the decoder refuses the same kinds in both
            // places.
            return N::Group{any_shapes(rng, depth, true), any_position(rng), any_position(rng),
                            Box<N>(any_shape(rng, depth + 1))};
    }
}

bool is_shape_error(std::string_view message) {
    // The first message goes on with the printed node, so its beginning is compared; the second
    // has no variable part and must match in full.
    return message.starts_with(
               "internal error: entered unreachable code: shape node kind never appears as an object's own "
               "pointer: ") ||
           message == "named branch: every member has a key";
}

TEST(RandomRows, EveryRowWritesStrictJson) {
    // Repeats run in one process, so the static counter lives on between them and the rounds get
    // the seeds 4242, 4243 and so on.
    static unsigned round = 0;
    Rng rng(4242u + round++);
    std::size_t written = 0;
    for (int i = 0; i < 20000; ++i) {
        const N shape = any_shape(rng, 0);
        const DecodedValue row = any_value(rng, 0);
        // The row written through the decoded tree, which the writer skips
        // where it can: both must give the same text or the same error.
        std::optional<std::size_t> at;
        // A root object or tuple at position 0 is the row itself, which decode_inner has to be
        // told with `at`. row_to_json gets no such argument and works it out from the shape, so
        // the rule here has to agree with its own for the texts to match.
        if (const auto* o = shape.get_if<N::Object>(); o != nullptr && o->position == 0) at = 0;
        if (const auto* t = shape.get_if<N::Tuple>(); t != nullptr && t->position == 0) at = 0;
        std::string tree;
        std::string tree_error;
        try {
            write(decode_inner(shape, row, at), tree);
        } catch (const std::logic_error& e) {
            // The error is kept, not judged, until row_to_json has run on the same shape and row.
            tree_error = e.what();
        }
        std::string text;
        try {
            text = row_to_json(shape, row);
        } catch (const std::logic_error& e) {
            ASSERT_TRUE(is_shape_error(e.what())) << e.what() << "\nshape: " << sql::shape_text(shape)
                                                  << "\nrow: " << value::debug_string(row);
            // One side is a std::string, so the texts are compared and not the pointers. Since the
            // message prints the node, both ways must stop at an equal broken node, not merely
            // both fail.
            ASSERT_EQ(e.what(), tree_error) << "shape: " << sql::shape_text(shape);
            // A refused shape leaves no JSON to parse, so the round ends here without being
            // counted.
            continue;
        }
        // row_to_json has returned normally at this point, so the way through the decoded tree
        // must not have thrown either.
        ASSERT_EQ(tree_error, "") << "shape: " << sql::shape_text(shape) << "\nrow: " << value::debug_string(row);
        ASSERT_EQ(text, tree) << "shape: " << sql::shape_text(shape) << "\nrow: " << value::debug_string(row);
        // Feeds the check after the loop, which wants more than half of the 20000 rounds to get
        // this far.
        ++written;
        // Strict: invalid UTF-8, NaN, a bare infinity or a broken number all fail here.
        const bool valid = nlohmann::json::accept(text);
        ASSERT_TRUE(valid) << text << "\nshape: " << sql::shape_text(shape) << "\nrow: " << value::debug_string(row);

        // The same value straight through the writer, without a shape.
        std::string plain;
        write(cached_to_value(row), plain);
        ASSERT_TRUE(nlohmann::json::accept(plain)) << plain << "\nrow: " << value::debug_string(row);
    }
    // Most shapes are sound: the test must not pass by throwing.
    EXPECT_GT(written, 10000u);
}

}  // namespace
}  // namespace zorva::client::testing
