#pragma once
// Tokens of Vexl as the lexer produces them and the parser consumes them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::parse {

// Declaration order is fixed: keywords first (0..39), then the payload kinds,
// punctuation, and End.
enum class TokenKind : std::uint8_t {
    Select,
    Insert,
    Update,
    Delete,
    Filter,
    Order,
    By,
    Asc,
    Desc,
    First,
    Last,
    Limit,
    Offset,
    With,
    For,
    In,
    Union,
    Except,
    Intersect,
    Not,
    And,
    Or,
    Exists,
    Distinct,
    If,
    Then,
    Else,
    Like,
    Ilike,
    Set,
    True,
    False,
    Is,
    Optional,
    Required,
    Unless,
    Conflict,
    Detached,
    Group,
    Using,
    Ident,
    Int,
    Float,
    Decimal,
    Str,
    LBrace,
    RBrace,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Dot,
    Comma,
    Semicolon,
    Colon,
    At,
    Assign,
    DoubleColon,
    Eq,
    NotEq,
    Lt,
    LtEq,
    Gt,
    GtEq,
    Plus,
    Minus,
    Star,
    Slash,
    DoubleSlash,
    Percent,
    DoubleStar,
    DoubleQuestion,
    QuestionEq,
    QuestionNotEq,
    PlusPlus,
    PlusEq,
    MinusEq,
    Dollar,
    End,
};

inline constexpr int kTokenKindCount = 79;
inline constexpr int kKeywordCount = 40;

constexpr bool is_keyword(TokenKind k) noexcept { return static_cast<int>(k) < kKeywordCount; }

// The keywords that open a statement, where an expression could stand instead.
constexpr bool starts_statement(TokenKind k) noexcept {
    switch (k) {
        case TokenKind::Select:
        case TokenKind::Insert:
        case TokenKind::Update:
        case TokenKind::Delete:
        case TokenKind::With:
        case TokenKind::For:
        case TokenKind::Group: return true;
        default: return false;
    }
}

// The lower-case spelling of a keyword ("select"); empty for any other kind.
std::string_view keyword_spelling(TokenKind k) noexcept;

// One token. `text` is the payload of Ident (the name), Decimal (the literal's
// text without "n") and Str (the content after escapes); `int_value` that of Int
// and `float_value` that of Float. Other kinds carry nothing.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    std::int64_t int_value = 0;
    double float_value = 0.0;

    Token() = default;
    // A kind without payload; implicit so that parser rules can say eat(TokenKind::RParen).
    Token(TokenKind k) : kind(k) {}  // NOLINT(google-explicit-constructor)

    static Token ident(std::string name);
    static Token integer(std::int64_t v);
    static Token floating(double v);
    static Token decimal(std::string digits);
    static Token str(std::string content);

    // Same kind and, for the payload kinds, the same payload (floats by numeric equality).
    friend bool operator==(const Token& a, const Token& b) noexcept;

    // The text error messages name the token by: "'select'", "identifier 'x'",
    // "float literal '2'", "string literal \"a\"", "end of input".
    std::string display() const;
    void append_display(std::string& out) const;
};

struct SpannedToken {
    Token token;
    std::uint32_t line = 1;    // 1-based
    std::uint32_t column = 1;  // 1-based, counted in bytes
    std::size_t offset = 0;    // byte offset of the first byte
    // The exact source text, kept for every token but identifiers whose text is
    // made only of ASCII letters, digits and "_" (keywords, plain numbers).
    std::optional<std::string> raw;
};

}  // namespace zorva::parse
