#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/sql_lexer.hpp"
#include "common/sql_quote.hpp"

namespace {

using namespace zorva::sql;

TEST(Quote, IdentifiersAndLiterals) {
    struct Case {
        std::string (*fn)(std::string_view);
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {qi, "", R"("")"},
        {qi, "User", R"("User")"},
        {qi, R"(a"b)", R"("a""b")"},
        {qi, R"(it's a\b)", R"("it's a\b")"},
        {sql_str, "", "''"},
        {sql_str, "it's", "'it''s'"},
        {sql_str, "a\nb\"c\"", "'a\nb\"c\"'"},
        // A backslash makes it the escape form, which reads alike whatever standard_conforming_strings says.
        {sql_str, R"(a\b)", R"(E'a\\b')"},
        {sql_str, "it's \\", R"(E'it''s \\')"},
        {sql_str, R"(\')", R"(E'\\''')"},
        {pg_schema, "default", R"("public")"},
        {pg_schema, "Default", R"("Default")"},
        {pg_schema, "DEFAULT", R"("DEFAULT")"},
        {pg_schema, "", R"("")"},
        {pg_schema, R"(sh"op)", R"("sh""op")"},
        {type_disc, "default::User", "'default::User'::text"},
        {type_disc, "m::O'Brien", "'m::O''Brien'::text"},
        {type_disc, R"(m::A\B)", R"(E'm::A\\B'::text)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.input), c.expected) << c.input;
    EXPECT_EQ(qn("default", "User"), R"("public"."User")");
    EXPECT_EQ(qn("shop", R"(Or"der)"), R"("shop"."Or""der")");
}

// A literal is one token standing for its text, and what follows it stays outside it, on a session
// with standard_conforming_strings on or off: a text ending in a backslash must not swallow the
// closing quote and read what comes after as SQL.
TEST(Quote, LiteralsReadAlikeUnderEitherStringSetting) {
    const char* texts[] = {"", "plain", "it's", R"(p\q)", R"(C:\new)", "\\", R"(x\)", R"(\')", R"('\)",
                           R"(x\' || 'y)", R"(\\n)", "\xE2\x82\xAC\\", R"(50\%)", R"(\' ; SELECT 1 --)"};
    for (const char* text : texts) {
        const std::string sql = sql_str(text) + " AS tail";
        for (const bool standard : {true, false}) {
            SqlLexer lexer(sql, LexOptions{.standard_conforming_strings = standard});
            const auto literal = lexer.next();
            ASSERT_TRUE(literal && literal->is(Lexeme::Kind::String)) << sql;
            EXPECT_FALSE(literal->unterminated || literal->malformed) << sql;
            std::string scratch;
            EXPECT_EQ(lexeme_text(sql, *literal, scratch), std::optional<std::string_view>(text)) << sql << standard;
            const auto as = lexer.next();
            ASSERT_TRUE(as) << sql;
            EXPECT_TRUE(is_word(sql, *as, "as")) << sql << standard;
        }
    }
}

// The first tag after the opening one ends the quote, so the tag chosen must not occur earlier.
TEST(Quote, DollarQuotesPickATagTheBodyCannotClose) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "$$$$"},
        {" BEGIN x; END ", "$$ BEGIN x; END $$"},
        {"'a$$b'", "$z$'a$$b'$z$"},
        {"cost$", "$z$cost$$z$"},              // "$$" would close one character early
        {"$$ and $z$", "$z1$$$ and $z$$z1$"},
        {"$$ x$z", "$z1$$$ x$z$z1$"},          // "$z$" would close inside "x$z$z$"
        {"$1 + $2", "$$$1 + $2$$"},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(dollar_quote(body), expected) << body;
}

TEST(Quote, QuotedReferencesReadBack) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {R"("shop"."Color")", "shop::Color"},
        {R"("public"."Color")", "public::Color"},
        {R"("Color")", R"("Color")"},        // no separator: unchanged
        {"int8", "int8"},
        {R"("a""b"."c""d")", R"(a""b::c""d)"},  // doubled quotes stay doubled
        {R"("shop".")", "shop::"},           // one byte after the separator
        {R"("shop".)", "shop::"},            // the text ends at the separator
        {R"(""shop"."X""")", "shop::X"},     // every leading and trailing quote goes
        {R"("a"."b"."c")", R"(a::b"."c)"},
    };
    for (const auto& c : cases) EXPECT_EQ(pg_quoted_to_zorva(c.input), c.expected) << c.input;
}

TEST(Quote, QualifiedPgType) {
    EXPECT_EQ(QualifiedPgType::of(R"("shop"."Color")"), (QualifiedPgType{"shop::Color", false}));
    EXPECT_EQ(QualifiedPgType::of(R"("shop"."Color"[])"), (QualifiedPgType{"shop::Color", true}));
    EXPECT_EQ(QualifiedPgType::of(R"("shop"."Color"[][])"), (QualifiedPgType{R"(shop::Color"[])", true}));
    EXPECT_EQ(QualifiedPgType::of(R"(")"), (QualifiedPgType{R"(")", false}));
    for (const char* none : {"[]", "", "int8", "text[]", "]"}) EXPECT_FALSE(QualifiedPgType::of(none)) << none;
}

}  // namespace
