/*
 * Drains the lexer in one pass, turning each lexeme into one token with its text and its offsets
 * in the input; an unclosed lexeme or comment discards the whole result instead of returning a
 * partial list.
 */
#include "core/diff/sql_tokens.hpp"

#include "common/sql_lexer.hpp"

namespace zorva::diff {

std::optional<std::vector<SqlToken>> sql_tokens(std::string_view sql) {
    using K = sql::Lexeme::Kind;
    std::vector<SqlToken> out;
    sql::SqlLexer lexer(sql);
    std::string scratch;
    while (const auto t = lexer.next()) {
        if (t->unterminated) return std::nullopt;
        SqlToken token{SqlToken::Kind::Symbol, {}, t->begin, t->end};
        switch (t->kind) {
            case K::Word:
                token.kind = SqlToken::Kind::Name;
                token.text = t->text(sql);
                for (char& c : token.text) {
                    // Only ASCII capitals change, so the bytes of a multi-byte character stay
                    // intact: 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'.
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                }
                break;
            case K::QuotedName: {
                token.kind = SqlToken::Kind::QuotedName;
                const auto name = sql::lexeme_text(sql, *t, scratch);
                // A name the server refuses is compared as written.
                token.text = name ? *name : t->text(sql);
                break;
            }
            case K::DollarString:
                token.kind = SqlToken::Kind::DollarBody;
                token.text = t->body(sql);
                break;
            case K::String:
            case K::Number:
            case K::Parameter:
                token.kind = SqlToken::Kind::Literal;
                // Number spellings are not unified, so 1.0 and 1.00 remain different tokens.
                token.text = t->text(sql);
                break;
            case K::Operator: token.text = t->text(sql); break;
        }
        out.push_back(std::move(token));
    }
    // Comments yield no token, so an unclosed one is checked for after the loop.
    if (lexer.comment_unterminated()) return std::nullopt;
    return out;
}

}  // namespace zorva::diff
