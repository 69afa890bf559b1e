// SQL read as the server reads it, once, by every reader of SQL in the tree: one corpus of texts,
// each with the tokens the server's scanner cuts it into, what the pool's reset finds in it, where
// the migration splitter cuts it, the parameters the writer's check finds read, the diff's tokens
// and the concurrently built index the migration runner reads.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/migration_run.hpp"
#include "common/sql_lexer.hpp"
#include "core/diff/sql_tokens.hpp"
#include "core/migrate/concurrent_index.hpp"
#include "core/migration/steps.hpp"
#include "core/sql/unread_parameters.hpp"
#include "pgcon/session_state.hpp"

namespace zorva::sql {
namespace {

using K = Lexeme::Kind;
using pgcon::kNamedStatements;
using pgcon::kSessionSettings;
using pgcon::kTemporaryObjects;
using pgcon::SessionChanges;
constexpr SessionChanges kEverything = kSessionSettings | kTemporaryObjects | kNamedStatements;

// A token as a test writes it: its kind and what it stands for (a quoted name's, a literal's or a
// dollar quote's decoded text; the text as written for the others), or "<refused>".
struct Tok {
    K kind;
    std::string text;
    bool unterminated = false;
    friend bool operator==(const Tok&, const Tok&) = default;
};

std::ostream& operator<<(std::ostream& out, const Tok& t) {
    constexpr const char* kNames[] = {"Word", "QuotedName", "String", "DollarString", "Number", "Parameter", "Operator"};
    return out << kNames[static_cast<int>(t.kind)] << "(" << ::testing::PrintToString(t.text)
               << (t.unterminated ? ", unterminated)" : ")");
}

Tok W(std::string s) { return {K::Word, std::move(s)}; }
Tok Q(std::string s) { return {K::QuotedName, std::move(s)}; }
Tok S(std::string s) { return {K::String, std::move(s)}; }
Tok D(std::string s) { return {K::DollarString, std::move(s)}; }
Tok N(std::string s) { return {K::Number, std::move(s)}; }
Tok P(std::string s) { return {K::Parameter, std::move(s)}; }
Tok O(std::string s) { return {K::Operator, std::move(s)}; }
Tok open(Tok t) {
    t.unterminated = true;
    return t;
}

std::vector<Tok> tokens_of(std::string_view sql, LexOptions options = {}) {
    std::vector<Tok> out;
    SqlLexer lexer(sql, options);
    std::string scratch;
    while (const auto t = lexer.next()) {
        std::string text(t->text(sql));
        if (t->kind == K::QuotedName || t->kind == K::String || t->kind == K::DollarString) {
            const auto decoded = lexeme_text(sql, *t, scratch);
            text = decoded ? std::string(*decoded) : "<refused>";
        }
        out.push_back({t->kind, std::move(text), t->unterminated});
    }
    return out;
}

struct Form {
    std::string sql;
    std::vector<Tok> tokens;
    SessionChanges reset = 0;
    std::vector<std::string> statements;
    bool standard = true;  // the session's standard_conforming_strings
    std::optional<migrate::ConcurrentIndex> index{};
};

// Forms that hid a session change from the pool's reset or cut a migration step where the server
// does not, each beside a control: the same text without the session-changing call.
std::vector<Form> corpus() {
    const std::string e = "\xc3\xa9";  // é
    const std::string call_11 = "SELECT 1, --note\r pg_advisory_lock(11)";
    return {
        // A -- comment ends at a carriage return too.
        {call_11, {W("SELECT"), N("1"), O(","), W("pg_advisory_lock"), O("("), N("11"), O(")")}, kSessionSettings, {call_11}},
        {"SELECT 1, --note\r abs(11)", {W("SELECT"), N("1"), O(","), W("abs"), O("("), N("11"), O(")")}, 0,
         {"SELECT 1, --note\r abs(11)"}},
        {"SELECT 1 --note\r; SET ROLE low_user",
         {W("SELECT"), N("1"), O(";"), W("SET"), W("ROLE"), W("low_user")},
         kSessionSettings,
         {"SELECT 1 --note", "SET ROLE low_user"}},
        {"SELECT 1 --note\r; SHOW ROLE", {W("SELECT"), N("1"), O(";"), W("SHOW"), W("ROLE")}, 0, {"SELECT 1 --note", "SHOW ROLE"}},
        // A dollar-quote tag may hold bytes 0x80-0xFF.
        {"SELECT $" + e + "$ -- $" + e + "$, pg_advisory_lock(12)",
         {W("SELECT"), D(" -- "), O(","), W("pg_advisory_lock"), O("("), N("12"), O(")")},
         kSessionSettings,
         {"SELECT $" + e + "$ -- $" + e + "$, pg_advisory_lock(12)"}},
        {"SELECT $" + e + "$\"$" + e + "$, set_config('work_mem', '7MB', false), $" + e + "$\"$" + e + "$",
         {W("SELECT"), D("\""), O(","), W("set_config"), O("("), S("work_mem"), O(","), S("7MB"), O(","), W("false"), O(")"),
          O(","), D("\"")},
         kSessionSettings,
         {"SELECT $" + e + "$\"$" + e + "$, set_config('work_mem', '7MB', false), $" + e + "$\"$" + e + "$"}},
        {"SELECT $" + e + "$\"$" + e + "$, concat('work_mem', '7MB', false), $" + e + "$\"$" + e + "$",
         {W("SELECT"), D("\""), O(","), W("concat"), O("("), S("work_mem"), O(","), S("7MB"), O(","), W("false"), O(")"),
          O(","), D("\"")},
         0,
         {"SELECT $" + e + "$\"$" + e + "$, concat('work_mem', '7MB', false), $" + e + "$\"$" + e + "$"}},
        // What a DO block runs: the text of its literals, every escape decoded.
        {"DO $$BEGIN EXECUTE E'SELECT \\x70g_advisory_lock(13)'; END$$",
         {W("DO"), D("BEGIN EXECUTE E'SELECT \\x70g_advisory_lock(13)'; END")},
         kSessionSettings,
         {"DO $$BEGIN EXECUTE E'SELECT \\x70g_advisory_lock(13)'; END$$"}},
        {"EXECUTE E'SELECT \\x70g_advisory_lock(13)'",
         {W("EXECUTE"), S("SELECT pg_advisory_lock(13)")},
         kSessionSettings,
         {"EXECUTE E'SELECT \\x70g_advisory_lock(13)'"}},
        {"DO $$BEGIN EXECUTE E'SELECT \\x61bs(13)'; END$$",
         {W("DO"), D("BEGIN EXECUTE E'SELECT \\x61bs(13)'; END")},
         0,
         {"DO $$BEGIN EXECUTE E'SELECT \\x61bs(13)'; END$$"}},
        {"EXECUTE E'\\x53ET work_mem = ''7MB'''", {W("EXECUTE"), S("SET work_mem = '7MB'")}, kSessionSettings,
         {"EXECUTE E'\\x53ET work_mem = ''7MB'''"}},
        {"DO $$BEGIN EXECUTE E'\\x53HOW work_mem'; END$$", {W("DO"), D("BEGIN EXECUTE E'\\x53HOW work_mem'; END")}, 0,
         {"DO $$BEGIN EXECUTE E'\\x53HOW work_mem'; END$$"}},
        {"EXECUTE E'CREATE \\124EMP TABLE t(x int)'", {W("EXECUTE"), S("CREATE TEMP TABLE t(x int)")}, kTemporaryObjects,
         {"EXECUTE E'CREATE \\124EMP TABLE t(x int)'"}},
        {"EXECUTE E'CREATE \\124ABLE t(x int)'", {W("EXECUTE"), S("CREATE TABLE t(x int)")}, 0,
         {"EXECUTE E'CREATE \\124ABLE t(x int)'"}},
        {"EXECUTE E'\\u004cISTEN chan'", {W("EXECUTE"), S("LISTEN chan")}, kSessionSettings, {"EXECUTE E'\\u004cISTEN chan'"}},
        {"EXECUTE E'\\U0000004eOTIFY chan'", {W("EXECUTE"), S("NOTIFY chan")}, 0, {"EXECUTE E'\\U0000004eOTIFY chan'"}},
        {"EXECUTE U&'SELECT \\0070g_advisory_lock(14)'", {W("EXECUTE"), S("SELECT pg_advisory_lock(14)")}, kSessionSettings,
         {"EXECUTE U&'SELECT \\0070g_advisory_lock(14)'"}},
        {"EXECUTE U&'SELECT !0061bs(14)' UESCAPE '!'", {W("EXECUTE"), S("SELECT abs(14)")}, 0,
         {"EXECUTE U&'SELECT !0061bs(14)' UESCAPE '!'"}},
        // A literal continued after a line break is one literal.
        {"DO $$BEGIN EXECUTE 'SELECT pg_adv' -- the rest\n  'isory_lock(22)'; END$$",
         {W("DO"), D("BEGIN EXECUTE 'SELECT pg_adv' -- the rest\n  'isory_lock(22)'; END")},
         kSessionSettings,
         {"DO $$BEGIN EXECUTE 'SELECT pg_adv' -- the rest\n  'isory_lock(22)'; END$$"}},
        {"EXECUTE 'SELECT pg_adv'\r'isory_lock(22)'", {W("EXECUTE"), S("SELECT pg_advisory_lock(22)")}, kSessionSettings,
         {"EXECUTE 'SELECT pg_adv'\r'isory_lock(22)'"}},
        // Two literals are no one literal (the server refuses the pair): EXECUTE resets everything.
        {"EXECUTE 'SELECT pg_adv' 'isory_lock(22)'", {W("EXECUTE"), S("SELECT pg_adv"), S("isory_lock(22)")},
         kEverything, {"EXECUTE 'SELECT pg_adv' 'isory_lock(22)'"}},
        // SQL built while it runs, which no reading of the text can see, resets everything.
        {"DO $$BEGIN EXECUTE 'SELECT pg_advisory' || '_lock(23)'; END$$",
         {W("DO"), D("BEGIN EXECUTE 'SELECT pg_advisory' || '_lock(23)'; END")},
         kEverything,
         {"DO $$BEGIN EXECUTE 'SELECT pg_advisory' || '_lock(23)'; END$$"}},
        // With standard_conforming_strings off a plain literal reads backslash escapes; on, the
        // same text is a literal, a comment and a literal that never closes.
        {"SELECT 'a\\' /*', pg_advisory_lock(15), '*/'",
         {W("SELECT"), S("a' /*"), O(","), W("pg_advisory_lock"), O("("), N("15"), O(")"), O(","), S("*/")},
         kSessionSettings,
         {"SELECT 'a\\' /*', pg_advisory_lock(15), '*/'"},
         false},
        {"SELECT 'a\\' /*', abs(15), '*/'",
         {W("SELECT"), S("a' /*"), O(","), W("abs"), O("("), N("15"), O(")"), O(","), S("*/")},
         0,
         {"SELECT 'a\\' /*', abs(15), '*/'"},
         false},
        {"SELECT 'a\\' /*', pg_advisory_lock(15), '*/'", {W("SELECT"), S("a\\"), open(S(""))}, 0,
         {"SELECT 'a\\' /*', pg_advisory_lock(15), '*/'"}},
        {"SELECT 'a\\'--', pg_advisory_lock(16)",
         {W("SELECT"), S("a'--"), O(","), W("pg_advisory_lock"), O("("), N("16"), O(")")},
         kSessionSettings,
         {"SELECT 'a\\'--', pg_advisory_lock(16)"},
         false},
        {"SELECT 'a\\'--', pg_advisory_lock(16)", {W("SELECT"), S("a\\")}, 0, {"SELECT 'a\\'--', pg_advisory_lock(16)"}},
        // Where the splitter cuts a migration step.
        {"CREATE TABLE t (s text); INSERT INTO t VALUES (E'it\\'s; fine');",
         {W("CREATE"), W("TABLE"), W("t"), O("("), W("s"), W("text"), O(")"), O(";"), W("INSERT"), W("INTO"), W("t"),
          W("VALUES"), O("("), S("it's; fine"), O(")"), O(";")},
         0,
         {"CREATE TABLE t (s text)", "INSERT INTO t VALUES (E'it\\'s; fine')"}},
        {"DO $" + e + "$ BEGIN PERFORM 1; END $" + e + "$; SELECT 2",
         {W("DO"), D(" BEGIN PERFORM 1; END "), O(";"), W("SELECT"), N("2")},
         0,
         {"DO $" + e + "$ BEGIN PERFORM 1; END $" + e + "$", "SELECT 2"}},
        {"SELECT 1 -- one\r; SELECT 2", {W("SELECT"), N("1"), O(";"), W("SELECT"), N("2")}, 0, {"SELECT 1 -- one", "SELECT 2"}},
        {"SELECT 'a\\'; b'; SELECT 2", {W("SELECT"), S("a'; b"), O(";"), W("SELECT"), N("2")}, 0,
         {"SELECT 'a\\'; b'", "SELECT 2"}, false},
        // (b' opens a bit string.)
        {"SELECT 'a\\'; b'; SELECT 2", {W("SELECT"), S("a\\"), O(";"), open(S("; SELECT 2"))}, 0,
         {"SELECT 'a\\'", "b'; SELECT 2"}},
        // Controls: what a quote, a dollar quote or a comment holds.
        {"SELECT /* a /* b */ pg_advisory_lock(17) */ 1", {W("SELECT"), N("1")}, 0,
         {"SELECT /* a /* b */ pg_advisory_lock(17) */ 1"}},
        {"SELECT 'it''s', \"a\"\"b\"", {W("SELECT"), S("it's"), O(","), Q("a\"b")}, 0, {"SELECT 'it''s', \"a\"\"b\""}},
        {"SELECT $q$ ' \" -- /* $q$, pg_advisory_lock(18)",
         {W("SELECT"), D(" ' \" -- /* "), O(","), W("pg_advisory_lock"), O("("), N("18"), O(")")},
         kSessionSettings,
         {"SELECT $q$ ' \" -- /* $q$, pg_advisory_lock(18)"}},
        {"SELECT E'\\'--', pg_advisory_lock(19)",
         {W("SELECT"), S("'--"), O(","), W("pg_advisory_lock"), O("("), N("19"), O(")")},
         kSessionSettings,
         {"SELECT E'\\'--', pg_advisory_lock(19)"}},
        {"SELECT E'x\\\\', pg_advisory_lock(20)",
         {W("SELECT"), S("x\\"), O(","), W("pg_advisory_lock"), O("("), N("20"), O(")")},
         kSessionSettings,
         {"SELECT E'x\\\\', pg_advisory_lock(20)"}},
        {"SELECT U&\"!0070g_advisory_lock\" UESCAPE '!'(21)", {W("SELECT"), Q("pg_advisory_lock"), O("("), N("21"), O(")")},
         kSessionSettings, {"SELECT U&\"!0070g_advisory_lock\" UESCAPE '!'(21)"}},
        {"SELECT U&\"!0070g_advisory_lock\" UESCAPE '+'(21)", {W("SELECT"), Q("<refused>"), O("("), N("21"), O(")")}, 0,
         {"SELECT U&\"!0070g_advisory_lock\" UESCAPE '+'(21)"}},
        // Parameters, and what only looks like one.
        {"SELECT '$1', E'\\'$1', \"$1\", $$ $1 $$, a$1 --$1\r$2",
         {W("SELECT"), S("$1"), O(","), S("'$1"), O(","), Q("$1"), O(","), D(" $1 "), O(","), W("a$1"), P("$2")},
         0,
         {"SELECT '$1', E'\\'$1', \"$1\", $$ $1 $$, a$1 --$1\r$2"}},
        // Literals of other forms, numbers and operators.
        {"SELECT U&'d!0061t!+000061' UESCAPE '!', B'0101', X'1F', N'n'",
         {W("SELECT"), S("data"), O(","), S("0101"), O(","), S("1F"), O(","), W("N"), S("n")},
         0,
         {"SELECT U&'d!0061t!+000061' UESCAPE '!', B'0101', X'1F', N'n'"}},
        {"SELECT 1_000.5e-3, 0x1F, .5, $1::int, a<=-b, a@-b, 'x'||'y'",
         {W("SELECT"), N("1_000.5e-3"), O(","), N("0x1F"), O(","), N(".5"), O(","), P("$1"), O("::"), W("int"), O(","),
          W("a"), O("<="), O("-"), W("b"), O(","), W("a"), O("@-"), W("b"), O(","), S("x"), O("||"), S("y")},
         0,
         {"SELECT 1_000.5e-3, 0x1F, .5, $1::int, a<=-b, a@-b, 'x'||'y'"}},
        // The index a migration step builds concurrently, its name decoded as the server does.
        {"CREATE INDEX CONCURRENTLY U&\"!0069dx\" UESCAPE '!' ON \"S\".t /* on */ (c)",
         {W("CREATE"), W("INDEX"), W("CONCURRENTLY"), Q("idx"), W("ON"), Q("S"), O("."), W("t"), O("("), W("c"), O(")")},
         0,
         {"CREATE INDEX CONCURRENTLY U&\"!0069dx\" UESCAPE '!' ON \"S\".t /* on */ (c)"},
         true,
         migrate::ConcurrentIndex{"idx", "\"S\".\"t\""}},
    };
}

ir::IrOutput two_parameters() {
    ir::IrOutput out;
    out.param_names = {"p1", "p2"};
    out.param_types = {std::string("int8"), std::nullopt};
    return out;
}

// The parameters of the two that the expected tokens read, as the writer's check must find them.
std::string with_unread(const std::string& sql, const std::vector<Tok>& tokens) {
    std::vector<std::string> unread;
    for (const auto& [name, value] : {std::pair{"$1", "$1::int8"}, std::pair{"$2", "$2::text"}}) {
        if (std::ranges::find(tokens, P(name)) == tokens.end()) unread.emplace_back(value);
    }
    if (unread.empty()) return sql;
    std::string list = unread.front();
    if (unread.size() > 1) list += ", " + unread.back();
    return "WITH \"_parameters\" AS (SELECT " + list + ")\n" + sql;
}

TEST(SqlLexer, OneCorpusReadAlikeByEveryReader) {
    for (const Form& f : corpus()) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(f.sql)
                                          << (f.standard ? "" : " with standard_conforming_strings off"));
        const LexOptions options{.standard_conforming_strings = f.standard};
        EXPECT_EQ(tokens_of(f.sql, options), f.tokens);
        EXPECT_EQ(pgcon::session_changes(f.sql, f.standard), f.reset);
        EXPECT_EQ(migration::split_statements(f.sql, options), f.statements);
        EXPECT_EQ(migrate::concurrent_index(f.sql), f.index);
        if (!f.standard) continue;
        // The writer and the diff read the SQL the tree writes, with standard strings.
        EXPECT_EQ(with_unread_parameters(f.sql, two_parameters()), with_unread(f.sql, f.tokens));
        const auto diff_tokens = diff::sql_tokens(f.sql);
        const bool closed = std::ranges::none_of(f.tokens, [](const Tok& t) { return t.unterminated; });
        ASSERT_EQ(diff_tokens.has_value(), closed);
        if (!closed) continue;
        ASSERT_EQ(diff_tokens->size(), f.tokens.size());
        for (std::size_t i = 0; i < f.tokens.size(); ++i) {
            const Tok& want = f.tokens[i];
            const diff::SqlToken& got = (*diff_tokens)[i];
            if (want.kind == K::Word) {
                std::string lower = want.text;
                for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
                EXPECT_TRUE(got.is_word(lower)) << got.text;
            } else if (want.kind == K::QuotedName && want.text != "<refused>") {
                EXPECT_EQ(got.kind, diff::SqlToken::Kind::QuotedName);
                EXPECT_EQ(got.text, want.text);
            } else if (want.kind == K::DollarString) {
                EXPECT_EQ(got.kind, diff::SqlToken::Kind::DollarBody);
                EXPECT_EQ(got.text, want.text);
            } else if (want.kind == K::Operator) {
                EXPECT_TRUE(got.is_symbol(want.text)) << got.text;
            }
        }
    }
}

TEST(SqlLexer, WhatTheServerRefusesOrNeverCloses) {
    struct Case {
        std::string sql;
        std::vector<Tok> tokens;
        bool comment_unterminated = false;
    };
    const std::vector<Case> cases = {
        {"'a", {open(S("a"))}},
        {"E'a\\'", {open(S("a'"))}},
        {"\"a", {open(Q("a"))}},
        {"$t$ a $T$", {open(D(" a $T$"))}},
        {"a /* b /* c */", {W("a")}, true},
        {"a -- b", {W("a")}},
        // Junk after a number or parameter, an empty name, escapes the server refuses.
        {"12abc 1e+ 0x $1a", {N("12abc"), N("1e+"), N("0x"), P("$1a")}},
        {"\"\" U&\"\"", {Q("<refused>"), Q("<refused>")}},
        {"E'\\u12x' E'\\ud800' E'\\ud800\\u0041' E'\\udc00' E'\\0' E'\\xff' E'\\U00110000'",
         {S("<refused>"), S("<refused>"), S("<refused>"), S("<refused>"), S("<refused>"), S("<refused>"), S("<refused>")}},
        {"U&'a' UESCAPE 'ab' U&'a' UESCAPE x", {S("<refused>"), S("<refused>"), W("x")}},
        // An escape that takes fewer digits than it could, and one that is no escape.
        {"E'\\x4g\\1234\\q\\n' E'\\ud83d\\ude00' E'\\303\\251'", {S("\x04g\x53" "4q\n"), S("\U0001F600"), S("\xc3\xa9")}},
        // Dollar signs that open no quote.
        {"$ $a b$ a$b$c$", {O("$"), O("$"), W("a"), W("b$"), W("a$b$c$")}},
    };
    for (const auto& c : cases) {
        SqlLexer lexer(c.sql);
        std::vector<Tok> got = tokens_of(c.sql);
        EXPECT_EQ(got, c.tokens) << c.sql;
        while (lexer.next()) {
        }
        EXPECT_EQ(lexer.comment_unterminated(), c.comment_unterminated) << c.sql;
    }
    // A U&'…' literal is refused with standard strings off.
    EXPECT_EQ(tokens_of("U&'a'", {.standard_conforming_strings = false}), std::vector<Tok>{S("<refused>")});
}

// The parameters a text reads, found in one pass where it holds nothing to lex (no literal,
// comment or dollar quote), agree with the lexer's reading of every text.
TEST(SqlLexer, ParametersReadAsTheLexerReadsThem) {
    const std::vector<std::string> pieces = {"$1", "$2", "$3", "$10", "$1a", "a$1", "1$2", "\"", "\"\"", "\"$2\"",
                                             "'", "'$1'", "E'\\'$2'", "$$", "$q$", "--", "\n", "/*", "*/", " ", "x",
                                             "U&\"$3\"", "\xc3\xa9", "(", ")", ".", "::", "=", "1", "SELECT",
                                             "B'", "X'1'", "E'", "'a''b'", "U&'x'", "''", "\"\"\"", "\"a''"};
    std::mt19937 rng(92);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string sql;
        for (int n = length(rng); n > 0; --n) sql += pieces[pick(rng)];
        std::vector<bool> lexed(3, false);
        SqlLexer lexer(sql);
        while (const auto t = lexer.next()) {
            if (const std::size_t n = parameter_number(sql, *t, 3); n != 0) lexed[n - 1] = true;
        }
        ASSERT_EQ(parameters_read(sql, 3), lexed) << ::testing::PrintToString(sql);
    }
}

TEST(SqlLexer, UnicodeEscapesDecodeAsTheServerDoes) {
    struct Case {
        const char* text;
        char escape;
        const char* decoded;
    };
    for (const auto& [text, escape, decoded] : {
             Case{R"(\0070g)", '\\', "pg"},
             Case{R"(\+000070g)", '\\', "pg"},
             Case{R"(\d83d\de00)", '\\', "\U0001F600"},
             Case{R"(\d83d\+00de00)", '\\', "\U0001F600"},
             Case{R"(\+01F600 \+10FFFF)", '\\', "\U0001F600 \U0010FFFF"},
             Case{R"(a\\b)", '\\', R"(a\b)"},
             Case{"!0041!!", '!', "A!"},
             Case{R"(\0041)", '!', R"(\0041)"},
             Case{"", '\\', ""},
         }) {
        EXPECT_EQ(decode_unicode_escapes(text, escape), std::optional<std::string>(decoded)) << text;
    }
    // What the server refuses: zero, past U+10FFFF, half a surrogate pair, short or no digits.
    for (const char* text : {R"(\0000)", R"(\+110000)", R"(\d800)", R"(\d800x)", R"(\dc00)", R"(\d800\\)",
                             R"(\d800\0041)", R"(\12)", R"(\+12345)", R"(\x)", "\\"}) {
        EXPECT_EQ(decode_unicode_escapes(text, '\\'), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace zorva::sql
