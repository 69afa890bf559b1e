#pragma once
// The Vexl lexer: one pass over the bytes of a text, producing spanned tokens
// that end with exactly one End token, or the first lexical error.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/parse/token.hpp"

namespace zorva::parse {

using TokenList = std::vector<SpannedToken>;

class Lexer {
public:
    explicit Lexer(std::string_view src) noexcept : src_(src) {}

    // Consumes the whole text. A lexer is used once.
    std::expected<TokenList, error::VexlSyntaxError> tokenize();

    // Called with the first byte (>= 0x80) of a character that has just been
    // consumed: consumes its continuation bytes, one column each, and returns the
    // character. Returns nullopt, consuming nothing more, when the bytes are not
    // well-formed UTF-8 (truncated text included).
    std::optional<char32_t> decode_utf8_char(unsigned char lead);

    static error::VexlSyntaxError err(std::uint32_t line, std::uint32_t column, std::string_view message);

private:
    struct Start {
        std::uint32_t line;
        std::uint32_t column;
        std::size_t offset;
    };
    using TokenResult = std::expected<Token, error::VexlSyntaxError>;

    void skip_trivia() noexcept;
    TokenResult lex_string(char quote, const Start& at);
    TokenResult lex_raw_string(char quote, const Start& at);
    TokenResult lex_backtick(const Start& at);
    Token lex_name();
    TokenResult lex_number(const Start& at);
    TokenResult lex_punct(const Start& at);
    // Consumes one byte below 0x80 or one whole UTF-8 character, keeping line and
    // column; false when the bytes at pos_ are not well-formed UTF-8.
    bool consume_char();

    std::string_view src_;
    std::size_t pos_ = 0;
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
};

// Tokenizes a whole text with a fresh lexer.
std::expected<TokenList, error::VexlSyntaxError> tokenize(std::string_view src);

}  // namespace zorva::parse
