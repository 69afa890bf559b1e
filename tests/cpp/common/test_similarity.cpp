#include <gtest/gtest.h>

#include <string>

#include "common/text/similarity.hpp"

namespace {

using zorva::text::jaro_winkler;

TEST(JaroWinkler, KnownScores) {
    struct Case {
        std::string a, b;
        double score;
    };
    const Case cases[] = {
        {"", "", 1.0},
        {"abc", "", 0.0},
        {"", "abc", 0.0},
        {"abc", "xyz", 0.0},
        {"name", "name", 1.0},
        {"martha", "marhta", 0.961111111111},  // one transposition, prefix "mar"
        {"dwayne", "duane", 0.84},
        {"dixon", "dicksonx", 0.813333333333},
        {"nmae", "name", 0.925},
        {"ab", "ba", 0.0},           // one apart with a window of zero: no match
        {"crate", "trace", 0.733333333333},  // no common prefix, so no bonus
        {"café", "cafe", 0.883333333333},   // by characters: é is one, not two bytes
        {"\xff" "ab", "\xff" "ab", 1.0},     // an invalid byte equals itself
        {"\xfe" "ab", "\xff" "ab", 0.777777777778},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(jaro_winkler(c.a, c.b), c.score, 1e-9) << c.a << " / " << c.b;
        EXPECT_NEAR(jaro_winkler(c.b, c.a), c.score, 1e-9) << c.b << " / " << c.a;
    }
}

TEST(JaroWinkler, PrefixBonus) {
    // Jaro of "abcd" and "abxy" is exactly 2/3; the two-character prefix earns
    // its bonus below 0.7 too.
    EXPECT_NEAR(jaro_winkler("abcd", "abxy"), 2.0 / 3.0 + 0.2 * (1.0 / 3.0), 1e-12);
    EXPECT_NEAR(jaro_winkler("lenn", "left"), 0.733333333333, 1e-9);
    // The prefix bonus counts at most four characters.
    EXPECT_NEAR(jaro_winkler("abcdefgh", "abcdefgx"), 0.916666666667 + 0.4 * (1 - 0.916666666667), 1e-9);
}

}  // namespace
