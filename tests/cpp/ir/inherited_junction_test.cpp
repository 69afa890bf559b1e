/*
 * Tests the text form that packs an inherited junction into one string: the prefix "@inherited:",
 * the name pairs, a 0x1D byte, then the column names. Byte 0x1E separates pairs, and 0x1F
 * separates both the two names of a pair and the columns. The tests decode hand-written texts,
 * compare encoded output byte for byte and decode it again, and check which names the encoder
 * refuses.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/error/internal_error.hpp"
#include "core/ir/inherited_junction.hpp"

namespace zorva::ir {
namespace {

using namespace std::string_literals;

// An expected value of nullopt means that the text is not taken as an inherited junction at all.
struct DecodeCase {
    std::string name;
    std::string text;
    std::optional<InheritedJunction> expected;
};

InheritedJunction decoded(std::vector<NamePair> pairs, std::vector<std::string> columns) {
    return InheritedJunction{std::move(pairs), std::move(columns)};
}

TEST(InheritedJunction, Decodes) {
    // The literals are split after some escapes because a hex escape takes in every hex digit that
    // follows: "\x1fB" would be read as one number, 0x1FB, not as 0x1F and then B. Pairs and
    // columns treat gaps differently. In the text with pieces A-B, empty, C and D-E, only the two
    // complete pairs survive, while an empty column between A and B is kept as a name.
    const std::vector<DecodeCase> cases = {
        {"prefix alone", "@inherited:", std::nullopt},
        {"ten bytes", "@inherited", std::nullopt},
        {"other letter case", "@Inherited:\x1dsource", std::nullopt},
        {"no at sign", "inherited:\x1dsource", std::nullopt},
        {"plain junction table", "User.friends", std::nullopt},
        {"no pairs", "@inherited:\x1dsource", decoded({}, {"source"})},
        {"empty column text", "@inherited:\x1d", decoded({}, {""})},
        {"second 0x1F stays in the table name", "@inherited:A\x1f" "B\x1f" "C\x1dx", decoded({{"A", "B\x1f" "C"}}, {"x"})},
        {"empty piece and piece without 0x1F dropped",
         "@inherited:A\x1f" "B\x1e\x1e" "C\x1e" "D\x1f" "E\x1d" "A", decoded({{"A", "B"}, {"D", "E"}}, {"A"})},
        {"empty column name kept", "@inherited:\x1d" "A\x1f\x1f" "B", decoded({}, {"A", "", "B"})},
        {"later 0x1D stays in a column name", "@inherited:A\x1f" "B\x1dx\x1dy", decoded({{"A", "B"}}, {"x\x1dy"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = parse_inherited_junction(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->pairs, c.expected->pairs);
        EXPECT_EQ(got->columns, c.expected->columns);
    }
}

TEST(InheritedJunction, EncodesExactBytesAndDecodesBack) {
    const std::vector<NamePair> pairs = {{"A", "B"}, {"C", "D"}};
    const std::vector<std::string> columns = {"source", "target"};
    const std::string text = inherited_junction(pairs, columns);
    // Separators stand only between items, so there is no 0x1E after the last pair and no 0x1F
    // after the last column.
    EXPECT_EQ(text, "@inherited:A\x1f" "B\x1e" "C\x1f" "D\x1dsource\x1ftarget"s);
    const auto back = parse_inherited_junction(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->pairs, pairs);
    EXPECT_EQ(back->columns, columns);
}

// The one round trip here that does not return its input: nothing after the 0x1D decodes as a
// single empty name, so callers cannot tell an empty column list from {""} after decoding.
TEST(InheritedJunction, EmptyColumnListDecodesAsOneEmptyName) {
    const std::string text = inherited_junction({{"default", "User.friends"}}, {});
    EXPECT_EQ(text, "@inherited:default\x1fUser.friends\x1d"s);
    const auto back = parse_inherited_junction(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->columns, std::vector<std::string>{""});
}

// The format has no escapes: a separator byte inside a name would decode into
// other table names, so encoding refuses it.
TEST(InheritedJunction, RefusesNamesHoldingSeparatorBytes) {
    // Tries each separator in the first name of a pair, in the second name and in a column after a
    // good one, nine inputs in all.
    for (const char sep : {'\x1d', '\x1e', '\x1f'}) {
        const std::string bad = "a"s + sep + "b";
        const std::vector<std::pair<std::vector<NamePair>, std::vector<std::string>>> inputs = {
            {{{bad, "User.friends"}}, {"source"}},
            {{{"default", bad}}, {"source"}},
            {{{"default", "User.friends"}}, {"source", bad}},
        };
        for (const auto& [pairs, columns] : inputs) {
            try {
                (void)inherited_junction(pairs, columns);
                // Reached only when the call did not throw. The byte is printed as a number
                // because these characters are not printable.
                ADD_FAILURE() << "accepted a name holding byte " << int(sep);
            } catch (const error::InternalError& e) {
                EXPECT_TRUE(std::string(e.what()).starts_with("internal error: entered unreachable code: "));
            }
        }
    }
}

}  // namespace
}  // namespace zorva::ir
