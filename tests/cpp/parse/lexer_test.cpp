/*
 * Runs tokenize over hand-written tables of short texts and over random ones, and checks the
 * kinds, payloads, spellings and positions it returns, or the message and place of its error. A
 * successful result ends with an End token, even for empty text, which is why the tests can use
 * front() and back() once they know that the call succeeded. The tables spell out their expected
 * values, while the random test recomputes line numbers from the text and checks only properties
 * that must hold for whatever comes out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/parse/lexer.hpp"

namespace {

using zorva::parse::SpannedToken;
using zorva::parse::Token;
using zorva::parse::TokenKind;
using zorva::parse::tokenize;

// Turns a token list into readable strings so that a whole sequence can be compared in one
// assertion. If tokenize fails, the lexer's message is recorded as a test failure and the result
// is empty, so the caller's comparison fails too instead of touching a missing value.
std::vector<std::string> displays(std::string_view text) {
    auto toks = tokenize(text);
    EXPECT_TRUE(toks.has_value()) << text << ": " << (toks ? "" : toks.error().message);
    std::vector<std::string> out;
    if (toks)
        for (const auto& t : *toks) out.push_back(t.token.display());
    return out;
}

// Every kind in declaration order, from a source text that makes it, with its display.
TEST(Lexer, AllKindsAndTheirDisplay) {
    struct Case {
        const char* src;
        const char* display;
    };
    const Case cases[] = {
        {"SELECT", "'select'"},
        {"insert", "'insert'"},
        {"Update", "'update'"},
        {"delete", "'delete'"},
        {"filter", "'filter'"},
        {"order", "'order'"},
        {"BY", "'by'"},
        {"asc", "'asc'"},
        {"desc", "'desc'"},
        {"first", "'first'"},
        {"last", "'last'"},
        {"limit", "'limit'"},
        {"offset", "'offset'"},
        {"with", "'with'"},
        {"for", "'for'"},
        {"in", "'in'"},
        {"union", "'union'"},
        {"except", "'except'"},
        {"InterSect", "'intersect'"},
        {"not", "'not'"},
        {"and", "'and'"},
        {"or", "'or'"},
        {"exists", "'exists'"},
        {"distinct", "'distinct'"},
        {"if", "'if'"},
        {"then", "'then'"},
        {"else", "'else'"},
        {"like", "'like'"},
        {"ilike", "'ilike'"},
        {"set", "'set'"},
        {"true", "'true'"},
        {"false", "'false'"},
        {"is", "'is'"},
        {"optional", "'optional'"},
        {"required", "'required'"},
        {"unless", "'unless'"},
        {"conflict", "'conflict'"},
        {"detached", "'detached'"},
        {"group", "'group'"},
        {"using", "'using'"},
        {"user_name", "identifier 'user_name'"},
        {"007", "integer literal '7'"},
        {"2.0", "float literal '2'"},
        {"1.50e3n", "decimal literal '1.50e3'"},
        {"'it\"s'", "string literal \"it\\\"s\""},
        {"{", "'{'"},
        {"}", "'}'"},
        {"(", "'('"},
        {")", "')'"},
        {"[", "'['"},
        {"]", "']'"},
        {".", "'.'"},
        {",", "','"},
        {";", "';'"},
        {":", "':'"},
        {"@", "'@'"},
        {":=", "':='"},
        {"::", "'::'"},
        {"=", "'='"},
        {"!=", "'!='"},
        {"<", "'<'"},
        {"<=", "'<='"},
        {">", "'>'"},
        {">=", "'>='"},
        {"+", "'+'"},
        {"-", "'-'"},
        {"*", "'*'"},
        {"/", "'/'"},
        {"//", "'//'"},
        {"%", "'%'"},
        {"**", "'**'"},
        {"??", "'?" "?'"},
        {"?=", "'?='"},
        {"?!=", "'?!='"},
        {"++", "'++'"},
        {"+=", "'+='"},
        {"-=", "'-='"},
        {"$", "'$'"},
        {"", "end of input"},
    };
    // Ties the table to the enum at compile time: a kind added without a row stops the build. A
    // row in the wrong place is caught later by the index comparison in the loop.
    static_assert(std::size(cases) == zorva::parse::kTokenKindCount);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto toks = tokenize(cases[i].src);
        ASSERT_TRUE(toks.has_value()) << cases[i].src;
        const auto& first = toks->front().token;
        EXPECT_EQ(static_cast<std::size_t>(first.kind), i) << cases[i].src;
        EXPECT_EQ(first.display(), cases[i].display) << cases[i].src;
        EXPECT_EQ(toks->back().token.kind, TokenKind::End);
    }
}

TEST(Lexer, TokenSequences) {
    struct Case {
        const char* src;
        // End has to be listed as well, so that a stray extra token or a missing end shows up as a
        // different vector length.
        std::vector<std::string> tokens;  // displays, End included
    };
    // Longest match wins, so "?!=" is one token and "**" is not two stars. A dot joins a number
    // only when a digit follows: "1." gives integer and dot, but "a.0.1" gives a float after the
    // first dot, which the parser tests rely on for "t.0.1". An unknown escape such as \q keeps
    // its backslash, only a lowercase r starts a raw string, and a backtick closes the identifier
    // at once, so "`a b``c`" is two identifiers.
    const std::vector<Case> cases = {
        {"", {"end of input"}},
        {"  # only a comment\n\t\r\f", {"end of input"}},
        {"a.0.1", {"identifier 'a'", "'.'", "float literal '0.1'", "end of input"}},
        {"t.0", {"identifier 't'", "'.'", "integer literal '0'", "end of input"}},
        {"1.foo", {"integer literal '1'", "'.'", "identifier 'foo'", "end of input"}},
        {"1.", {"integer literal '1'", "'.'", "end of input"}},
        {"12abc", {"integer literal '12'", "identifier 'abc'", "end of input"}},
        {"12n 1.5e3n 1en", {"decimal literal '12'", "decimal literal '1.5e3'", "decimal literal '1e'", "end of input"}},
        {"1e3 1E-2 1.5e+2 1e-7", {"float literal '1000'", "float literal '0.01'", "float literal '150'",
                                  "float literal '0.0000001'", "end of input"}},
        {"1e23", {"float literal '100000000000000000000000'", "end of input"}},
        {"-1", {"'-'", "integer literal '1'", "end of input"}},
        {"9223372036854775807", {"integer literal '9223372036854775807'", "end of input"}},
        {"R'x'", {"identifier 'R'", "string literal \"x\"", "end of input"}},
        {"r'a\\nb' r\"it's\"", {"string literal \"a\\\\nb\"", "string literal \"it's\"", "end of input"}},
        {"r x", {"identifier 'r'", "identifier 'x'", "end of input"}},
        {"'a\\qb'", {"string literal \"a\\\\qb\"", "end of input"}},
        {"\"a'b\" 'a\"b'", {"string literal \"a'b\"", "string literal \"a\\\"b\"", "end of input"}},
        {"'\\\"\\'\\0\\\\\\n\\r\\t'", {"string literal \"\\\"'\\0\\\\\\n\\r\\t\"", "end of input"}},
        {"'\\u00e9\\u+0e9\\u0041'", {"string literal \"ééA\"", "end of input"}},
        {"'\\u0301'", {"string literal \"\\u{301}\"", "end of input"}},
        {"'a\nb'", {"string literal \"a\\nb\"", "end of input"}},
        {"'\\\n'", {"string literal \"\\\\\\n\"", "end of input"}},
        {"'\\é'", {"string literal \"\\\\é\"", "end of input"}},
        {"`select` `a b``c`", {"identifier 'select'", "identifier 'a b'", "identifier 'c'", "end of input"}},
        {"analyze std tuple", {"identifier 'analyze'", "identifier 'std'", "identifier 'tuple'", "end of input"}},
        {"== ** * ++ += + -= - // / :: := : <= < >= > != ?? ?= ?!= @ $ %",
         {"'='", "'='", "'**'", "'*'", "'++'", "'+='", "'+'", "'-='", "'-'", "'//'", "'/'", "'::'", "':='", "':'",
          "'<='", "'<'", "'>='", "'>'", "'!='", "'?" "?'", "'?='", "'?!='", "'@'", "'$'", "'%'", "end of input"}},
        {"a#c\nb", {"identifier 'a'", "identifier 'b'", "end of input"}},
        {"_x9 x_", {"identifier '_x9'", "identifier 'x_'", "end of input"}},
        {"selected sel", {"identifier 'selected'", "identifier 'sel'", "end of input"}},
    };
    for (const auto& c : cases) EXPECT_EQ(displays(c.src), c.tokens) << c.src;
}

TEST(Lexer, Positions) {
    struct Case {
        const char* src;
        std::size_t index;  // which token
        std::uint32_t line;
        std::uint32_t column;
        std::size_t offset;
    };
    // In the first row the comment starts at offset 9, column 10. End then reports offset 15, past
    // the six comment bytes, but still column 10.
    const Case cases[] = {
        {"select 1 # note", 2, 1, 10, 15},  // comment bytes do not move the column
        {"select\n", 1, 2, 1, 7},
        {"'é' x", 1, 1, 6, 5},  // the accented letter is two columns
        {"a\r\nb", 1, 2, 1, 3},
        {"'a\nbc' d", 1, 2, 5, 7},  // a line feed inside a string starts a new line
        {"`x\ny` z", 1, 2, 4, 6},
        {"  x", 0, 1, 3, 2},
        {"a\n  # c\n  b", 1, 3, 3, 10},
        {"'\\u00e9'x", 1, 1, 9, 8},
    };
    for (const auto& c : cases) {
        auto toks = tokenize(c.src);
        ASSERT_TRUE(toks.has_value()) << c.src;
        // Must stop the test on failure, because the next line indexes the vector with this value.
        ASSERT_LT(c.index, toks->size()) << c.src;
        const SpannedToken& t = (*toks)[c.index];
        EXPECT_EQ(t.line, c.line) << c.src;
        EXPECT_EQ(t.column, c.column) << c.src;
        EXPECT_EQ(t.offset, c.offset) << c.src;
    }
}

// raw holds the text as typed where the token itself loses it: the display of "FILTER" is
// lowercase and that of "007" is 7.
TEST(Lexer, RawSpelling) {
    struct Case {
        const char* src;
        std::optional<std::string> raw;
    };
    // An empty {} means that no raw text is stored. Keywords keep theirs, and so do numbers
    // written with letters and digits only, such as "1E5n"; a dot or a sign in the number, as in
    // "1.5n" or "1e+5", leaves it out. Names, quoted forms, punctuation and End have none.
    const Case cases[] = {
        {"SeLeCt", "SeLeCt"}, {"FILTER", "FILTER"}, {"007", "007"},  {"12n", "12n"},   {"1e5", "1e5"},
        {"1E5n", "1E5n"},     {"1.5", {}},          {"1e+5", {}},    {"1.5n", {}},     {"name", {}},
        {"`select`", {}},     {"'a'", {}},          {"(", {}},       {"r'a'", {}},     {"", {}},
    };
    for (const auto& c : cases) {
        auto toks = tokenize(c.src);
        ASSERT_TRUE(toks.has_value()) << c.src;
        EXPECT_EQ(toks->front().raw, c.raw) << c.src;
    }
}

TEST(Lexer, Payloads) {
    auto toks = tokenize("`select` 'a\\tb' 42 0.5 12.0n");
    ASSERT_TRUE(toks.has_value());
    // Five written tokens plus End.
    ASSERT_EQ(toks->size(), 6u);
    // Backticks turn a keyword into a plain identifier, so this must not come out as the select
    // keyword.
    EXPECT_EQ((*toks)[0].token, Token::ident("select"));
    EXPECT_EQ((*toks)[1].token, Token::str("a\tb"));
    EXPECT_EQ((*toks)[2].token, Token::integer(42));
    EXPECT_EQ((*toks)[3].token, Token::floating(0.5));
    EXPECT_EQ((*toks)[4].token, Token::decimal("12.0"));
    EXPECT_NE((*toks)[2].token, Token::integer(41));
    // Equality has to look at the kind too, since both tokens carry the same text.
    EXPECT_NE(Token::ident("a"), Token::str("a"));

    auto nul = tokenize("'a\\0b'");
    ASSERT_TRUE(nul.has_value());
    // The explicit length 3 is needed: built from the bare literal, the string would stop at the
    // embedded zero byte and hold only "a".
    EXPECT_EQ(nul->front().token.text, std::string("a\0b", 3));
}

// A float out of range is not an error, unlike an integer, which the Errors test expects to be
// rejected: too large becomes infinity and too small becomes zero.
TEST(Lexer, FloatRangeEdges) {
    struct Case {
        const char* src;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Exponents too long for an ordinary integer must still work, and a zero mantissa stays zero
    // whatever the exponent, so "0e99999" is 0 and not infinity. 9007199254740993 is 2^53 + 1,
    // halfway between two doubles, and goes down to 2^53.
    const Case cases[] = {
        {"1e400", inf},
        {"1.7976931348623159e308", inf},  // rounds past the largest double
        {"1e99999999999999999999999", inf},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"1e-400", 0.0},
        {"0.000e-99999999999", 0.0},
        {"0e99999", 0.0},
        {"4.9e-324", std::numeric_limits<double>::denorm_min()},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        {"0.1", 0.1},
        {"9007199254740993.0", 9007199254740992.0},  // ties to even
    };
    for (const auto& c : cases) {
        auto toks = tokenize(c.src);
        ASSERT_TRUE(toks.has_value()) << c.src;
        ASSERT_EQ(toks->front().token.kind, TokenKind::Float) << c.src;
        // Exact comparison is intended: each row names the one double that correct rounding gives,
        // so a tolerance would hide an error in the last bit.
        EXPECT_EQ(toks->front().token.float_value, c.value) << c.src;
    }
    EXPECT_EQ(displays("1e400").front(), "float literal 'inf'");
    // 1e-320 lies below the smallest normal double, about 2.2e-308, but above the smallest
    // subnormal, about 4.9e-324, so it must not be flushed to zero.
    EXPECT_GT(tokenize("1e-320")->front().token.float_value, 0.0);
}

// An error points at the start of the token it belongs to, so an unterminated string is reported
// at its opening quote even when the problem is at the end of the text.
TEST(Lexer, Errors) {
    struct Case {
        std::string src;
        const char* message;
        std::uint32_t line;
        std::uint32_t column;
    };
    const std::vector<Case> cases = {
        {"select 2each", "invalid float '2e'", 1, 8},
        {"select 9223372036854775808", "integer overflow '9223372036854775808'", 1, 8},
        {"99999999999999999999999", "integer overflow '99999999999999999999999'", 1, 1},
        {"select\n\n    'abc", "unterminated string literal", 3, 5},
        {"x \"abc'", "unterminated string literal", 1, 3},
        {"'abc\\", "unterminated escape in string", 1, 1},
        {"'\\u12'", "invalid \\u escape", 1, 1},
        {"'\\u12", "invalid \\u escape", 1, 1},
        {"'\\u12g4'", "invalid \\u escape", 1, 1},
        {"'\\u-123'", "invalid \\u escape", 1, 1},
        {"'\\u+12'", "invalid \\u escape", 1, 1},
        {"'\\ud800'", "invalid unicode codepoint", 1, 1},
        {"a 'x\\uDFFF'", "invalid unicode codepoint", 1, 3},
        {"r'abc", "unterminated raw string literal", 1, 1},
        {"a ``", "backtick identifier must not be empty", 1, 3},
        {"`abc", "unterminated backtick identifier", 1, 1},
        {"a ! b", "unexpected '!'", 1, 3},
        {"!", "unexpected '!'", 1, 1},
        {"???", "unexpected '?'", 1, 3},
        {"?!", "unexpected '?'", 1, 1},
        {"? = 1", "unexpected '?'", 1, 1},
        {"1.5e", "invalid float '1.5e'", 1, 1},
        {"2e+", "invalid float '2e+'", 1, 1},
        {"a & b", "unexpected character '&'", 1, 3},
        {"x\n  é", "unexpected character 'é'", 2, 3},
        {"\v", "unexpected character '\v'", 1, 1},
        {"a \\ b", "unexpected character '\\'", 1, 3},
    };
    for (const auto& c : cases) {
        auto toks = tokenize(c.src);
        ASSERT_FALSE(toks.has_value()) << c.src;
        EXPECT_EQ(toks.error().message, c.message) << c.src;
        EXPECT_EQ(toks.error().line, c.line) << c.src;
        EXPECT_EQ(toks.error().col, c.column) << c.src;
    }
}

// Text from C++ callers or storage may be malformed UTF-8: never read past it,
// fail at the first byte of the bad sequence.
TEST(Lexer, MalformedUtf8) {
    struct Case {
        std::string src;
        std::uint32_t line;
        std::uint32_t column;
    };
    // Here the column is that of the first bad byte, not of the opening quote. A C++ hex escape
    // swallows every hex digit after it, so a row that needs a digit or a letter from a to f after
    // such a byte must split the literal.
    const std::vector<Case> cases = {
        {"'a\xff'", 1, 3},
        {"'a\xc3", 1, 3},                 // truncated by the end of the text
        {"'\xc3x'", 1, 2},                // continuation byte missing
        {"'\x80'", 1, 2},                 // stray continuation byte
        {"'\xc0\xaf'", 1, 2},             // overlong
        {"'\xe0\x80\xaf'", 1, 2},         // overlong
        {"'\xed\xa0\x80'", 1, 2},         // surrogate
        {"'\xf4\x90\x80\x80'", 1, 2},     // above U+10FFFF
        {"'ok\\\xe2\x82'", 1, 5},         // after a backslash
        {"r'\xf8'", 1, 3},
        {"`\xe2\x82`", 1, 2},
        {"x \xc3", 1, 3},
        {"\n\xfe", 2, 1},
    };
    for (const auto& c : cases) {
        auto toks = tokenize(c.src);
        ASSERT_FALSE(toks.has_value()) << c.src;
        EXPECT_EQ(toks.error().message, "invalid UTF-8 byte sequence") << c.src;
        EXPECT_EQ(toks.error().line, c.line) << c.src;
        EXPECT_EQ(toks.error().col, c.column) << c.src;
    }

    // The bytes after the view would complete the character; they must not be read.
    const std::string buffer = "x \xc3\xa9";
    // Keeps "x " and the first of the two bytes of the last character; the second byte still sits
    // in the buffer just behind the view.
    auto cut = tokenize(std::string_view(buffer).substr(0, 3));
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(cut.error().message, "invalid UTF-8 byte sequence");
    const std::string quoted = "'\xe2\x82\xac'";
    // The same inside a string: the quote and two of the three bytes of the euro sign remain. The
    // column must be 2, where the character starts.
    auto cut_str = tokenize(std::string_view(quoted).substr(0, 3));
    ASSERT_FALSE(cut_str.has_value());
    EXPECT_EQ(cut_str.error().col, 2u);

    // Well-formed multi-byte text goes through untouched.
    auto ok = tokenize("'€😀' `名前` r'ü' # ∞\n");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ((*ok)[0].token.text, "€😀");
    EXPECT_EQ((*ok)[1].token.text, "名前");
    EXPECT_EQ((*ok)[2].token.text, "ü");
}

// Random texts over the bytes that matter to the lexer (under the sanitizer
// build this also checks that no input makes it read outside the text).
TEST(Lexer, RandomTextsKeepTheInvariants) {
    // Lead and continuation bytes are separate pieces, so chance builds both valid characters
    // ("\xc3" then "\xa9") and broken ones. The zero byte needs the counted constructor, because a
    // literal would give an empty string.
    const std::vector<std::string> pieces = {
        "'", "\"", "`", "\\", "r", "R", "e", "E", "n", "u", "0", "7", "9", ".", "+", "-", "?", "!", "=", ":",
        "*", "/", "<", ">", "#", "\n", " ", "\t", "\v", "x", "_", "select", "\xc3", "\xa9", "\xe2\x82\xac",
        "\xf0\x9f\x98\x80", "\xed\xa0\x80", "\xff", "\x80", "{", "}", "$", "@", "&", std::string(1, '\0'),
    };
    // The fixed seed makes a failing round repeat on the next run with the same standard library.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int i = length(rng); i > 0; --i) text += pieces[pick(rng)];
        // A copy of exactly the text's size, so reading past it is caught.
        const std::unique_ptr<char[]> exact(new char[text.size() + 1]);
        std::copy(text.begin(), text.end(), exact.get());
        const std::string_view view(exact.get(), text.size());
        // Computes the line independently of the lexer: one plus the line feeds before the offset.
        // For "a\nb" and offset 2 this gives 2.
        const auto lines_before = [&](std::size_t offset) {
            return 1 + static_cast<std::uint32_t>(std::count(view.begin(), view.begin() + offset, '\n'));
        };

        auto toks = tokenize(view);
        if (!toks) {
            EXPECT_GE(toks.error().line, 1u) << text;
            EXPECT_LE(toks.error().line, lines_before(view.size())) << text;
            EXPECT_GE(toks.error().col, 1u) << text;
            // For a rejected text only the bounds of the position can be checked; there are no
            // tokens to look at.
            continue;
        }
        ASSERT_FALSE(toks->empty());
        EXPECT_EQ(toks->back().token.kind, TokenKind::End) << text;
        EXPECT_EQ(toks->back().offset, view.size()) << text;
        for (std::size_t i = 0; i < toks->size(); ++i) {
            const auto& t = (*toks)[i];
            if (i + 1 < toks->size()) {
                EXPECT_NE(t.token.kind, TokenKind::End) << text;
                // Strictly rising offsets mean that no two tokens start at the same place, so a
                // token that consumed nothing would be noticed. With the check above it, End can
                // appear only in the last position.
                EXPECT_LT(t.offset, (*toks)[i + 1].offset) << text;
            }
            EXPECT_EQ(t.line, lines_before(t.offset)) << text;
        }
    }
}

}  // namespace
