#pragma once
// SQL text cut into tokens as PostgreSQL's own scanner cuts it, once for every reader of SQL in
// the tree: the pool's session reset, the migration splitter, the writer's parameter check, the
// diff and the migration runner's index reader. Each reader that skipped literals, quoted names,
// dollar quotes and comments by hand knew its own subset of the rules, and text that one read
// as a literal another read as code; here the rules are written once:
// - words: a letter, an underscore or any byte from 0x80, then those, digits and dollar signs;
// - quoted names: "…" with "" for a quote, U&"…" with Unicode escapes and an optional
//   UESCAPE 'c' clause;
// - string literals: '…' with '' for a quote; E'…' with backslash escapes (and '…' too when
//   standard_conforming_strings is off); U&'…' with Unicode escapes and UESCAPE; B'…' and X'…';
//   any of them continued by another '…' after white space holding a line break;
// - dollar quotes: $$…$$ or $tag$…$tag$, a tag being a word without dollar signs (bytes from
//   0x80 included), the body ending at the first occurrence of the same tag;
// - parameters ($1), numbers (with underscores, 0x/0o/0b integers, fractions, exponents);
// - operators: one of , ( ) [ ] . ; : or a run of + - * / < > = ~ ! @ # % ^ & | ` ?, cut
//   before a comment and, unless it holds one of ~ ! @ # ^ & | ` ? %, stripped of a trailing
//   + or -; also :: := ..;
// - comments: -- to the next line feed or carriage return, and /* */, which nest.
// The lexer never allocates; a literal's or name's text is decoded on request, into the
// caller's buffer and only where it differs from what is written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::sql {

// The session settings that decide how text is read. With standard_conforming_strings off (not
// the server's default) a plain '…' literal reads backslash escapes as E'…' does, and U&'…' is
// refused.
struct LexOptions {
    bool standard_conforming_strings = true;
};

struct Lexeme {
    enum class Kind : std::uint8_t {
        Word,          // a keyword or an unquoted name
        QuotedName,    // "…" or U&"…"
        String,        // '…', E'…', U&'…', B'…', X'…' (N'…' is the word N and a string)
        DollarString,  // $$…$$ or $tag$…$tag$
        Number,
        Parameter,     // $1
        Operator,      // punctuation or a run of operator characters
    };
    // How a String or QuotedName spells its text.
    enum class Form : std::uint8_t {
        Plain,    // a quote doubled stands for one
        Escape,   // backslash escapes as well
        Unicode,  // a quote doubled, and escapes of code points
        Bit,      // B'…'
        Hex,      // X'…'
    };
    Kind kind = Kind::Operator;
    Form form = Form::Plain;
    // Not closed: the token runs to the end of the text (the server refuses the statement).
    bool unterminated = false;
    // Refused by the server as written: junk right after a number or parameter, an empty
    // quoted name, an escape character UESCAPE may not name, U&'…' with standard strings off.
    bool malformed = false;
    // What it stands for is exactly the bytes of its body: nothing doubled, escaped or continued.
    bool verbatim = true;
    // The character that opens a Unicode escape.
    char escape = '\\';
    // The whole token: prefix, quotes or tags, continuations and any UESCAPE clause.
    std::size_t begin = 0;
    std::size_t end = 0;
    // What stands between its opening quote or tag and its closing one (the last, for a
    // continued literal); the token itself for the other kinds.
    std::size_t body_begin = 0;
    std::size_t body_end = 0;

    bool is(Kind k) const noexcept { return kind == k; }
    std::string_view text(std::string_view sql) const noexcept { return sql.substr(begin, end - begin); }
    std::string_view body(std::string_view sql) const noexcept {
        return sql.substr(body_begin, body_end - body_begin);
    }
};

class SqlLexer {
public:
    explicit SqlLexer(std::string_view sql, LexOptions options = {}) noexcept : sql_(sql), options_(options) {}

    // The next token, white space and comments passed over; none at the end of the text.
    std::optional<Lexeme> next() noexcept;
    // The next token without taking it.
    std::optional<Lexeme> peek() const noexcept {
        SqlLexer copy = *this;
        return copy.next();
    }
    // Where the next token (or white space before it) starts.
    std::size_t position() const noexcept { return pos_; }
    // A block comment ran to the end of the text (the server refuses the statement).
    bool comment_unterminated() const noexcept { return open_comment_; }
    std::string_view sql() const noexcept { return sql_; }
    LexOptions options() const noexcept { return options_; }

private:
    void skip_blanks() noexcept;
    std::size_t quoted_end(std::size_t from, char quote, bool backslashes, bool& doubled) noexcept;
    std::size_t continuation(std::size_t after_quote) const noexcept;
    void string(Lexeme& t, std::size_t body) noexcept;
    void quoted_name(Lexeme& t, std::size_t body) noexcept;
    bool prefixed(Lexeme& t) noexcept;
    void unicode_clause(Lexeme& t) noexcept;
    void number(Lexeme& t) noexcept;
    void operator_run(Lexeme& t) noexcept;

    std::string_view sql_;
    LexOptions options_;
    std::size_t pos_ = 0;
    bool open_comment_ = false;
};

// A word as the server folds it (ASCII letters to lower case) equal to `lower`, which is given in
// lower case.
bool is_word(std::string_view sql, const Lexeme& t, std::string_view lower) noexcept;
// One operator or punctuation token spelled `symbol`.
inline bool is_symbol(std::string_view sql, const Lexeme& t, std::string_view symbol) noexcept {
    return t.kind == Lexeme::Kind::Operator && t.text(sql) == symbol;
}

// Which semicolons end a statement, as psql (the server's own client) cuts a script: not one
// inside parentheses (a rule's actions, DO ALSO (INSERT …; INSERT …)), nor one inside the
// BEGIN … END body of a statement that opens CREATE [OR REPLACE] FUNCTION or PROCEDURE (a
// BEGIN ATOMIC body), where a CASE … END inside the body nests too. The server reads such a
// text as one statement; cut at those semicolons, each part is a syntax error.
class StatementEnds {
public:
    // Takes the tokens of one text in order: true for a semicolon that ends its statement.
    bool ends(std::string_view sql, const Lexeme& t) noexcept;

private:
    std::size_t parentheses_ = 0;
    std::size_t blocks_ = 0;  // BEGIN and CASE not yet closed by their END
    std::size_t words_ = 0;   // words since the statement began
    // The first letters of the statement's first words where they are CREATE, OR, REPLACE,
    // FUNCTION or PROCEDURE, else 0: how psql tells a routine's definition.
    std::array<char, 4> opening_{};
};

// What a quoted name, a string or a dollar-quoted string stands for: its body where nothing in it
// is doubled, escaped or continued, else its decoded text, written into `scratch`. None where the
// server refuses the text (a bad escape, a byte sequence that is no UTF-8, a code point of zero)
// or for a token of another kind. B'…' and X'…' give their digits.
std::optional<std::string_view> lexeme_text(std::string_view sql, const Lexeme& t, std::string& scratch);

// Whether `sql` holds a quoted name token standing for `name`: a string literal or a comment that
// spells "name" names nothing. For the writer's questions about its own text (does this text read
// that alias?), which a user's literal must not answer.
bool names_quoted(std::string_view sql, std::string_view name);

// Which of the parameters $1 to $count the text reads: read[n - 1] is true where a $n token stands,
// never one inside a literal, a quoted name, a comment, a dollar quote or a word.
std::vector<bool> parameters_read(std::string_view sql, std::size_t count);

// The number of a parameter ($12 is 12); 0 for another token or one past `limit`.
std::size_t parameter_number(std::string_view sql, const Lexeme& t, std::size_t limit) noexcept;

// The text a U&'…' literal or U&"…" name stands for, from what stood between its quotes (doubled
// quotes already undone): `escape` (a backslash unless UESCAPE named another) followed by four
// hexadecimal digits, or by "+" and six, is that code point, a surrogate pair written as two
// such escapes is one character, and the escape doubled is itself. None where the server refuses
// the text: an escape followed by anything else, half a surrogate pair, zero, or a code point past
// U+10FFFF.
std::optional<std::string> decode_unicode_escapes(std::string_view text, char escape);

}  // namespace zorva::sql
