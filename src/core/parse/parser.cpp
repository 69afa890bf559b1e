// The parser's core operations and the module's entry points.
#include "core/parse/parser.hpp"

#include <algorithm>

#include "core/parse/parse.hpp"

namespace zorva::parse {

namespace {

bool is_unreserved(std::string_view lower) noexcept {
    static constexpr std::string_view kUnreserved[] = {"asc",   "desc",  "first",  "last",     "then",
                                                       "order", "using", "unless", "conflict", "required"};
    return std::find(std::begin(kUnreserved), std::end(kUnreserved), lower) != std::end(kUnreserved);
}

}  // namespace

ParseResult<void> Parser::eat(const Token& expected) {
    if (peek().token == expected) {
        advance();
        return {};
    }
    std::string msg = "expected ";
    expected.append_display(msg);
    msg += ", found ";
    peek().token.append_display(msg);
    return fail(std::move(msg));
}

error::VexlSyntaxError Parser::err(std::string message) const {
    const SpannedToken& t = peek();
    return error::VexlSyntaxError{std::move(message), t.line, t.column};
}

std::unexpected<error::VexlSyntaxError> Parser::too_deep() const { return fail("query is nested too deeply"); }

ParseResult<std::string> Parser::eat_ident() {
    SpannedToken& t = tokens_[pos_];
    if (t.token.kind == TokenKind::Ident) {
        // A consumed token is never looked at again, so its text can be taken.
        std::string name = std::move(t.token.text);
        advance();
        return name;
    }
    if (auto kw = keyword_as_ident()) {
        advance();
        return std::move(*kw);
    }
    std::string msg = "expected an identifier, found ";
    t.token.append_display(msg);
    return fail(std::move(msg));
}

std::optional<std::string> Parser::keyword_ident_spelling() const {
    const TokenKind k = peek().token.kind;
    if (!is_keyword(k)) return std::nullopt;
    return std::string(keyword_spelling(k));
}

std::optional<std::string> Parser::keyword_as_ident() const {
    const SpannedToken& t = peek();
    if (!is_keyword(t.token.kind)) return std::nullopt;
    if (t.raw) return *t.raw;
    return keyword_ident_spelling();
}

std::optional<std::string> Parser::unreserved_keyword_as_ident() const {
    const TokenKind k = peek().token.kind;
    if (!is_keyword(k) || !is_unreserved(keyword_spelling(k))) return std::nullopt;
    return keyword_as_ident();
}

bool Parser::at_word(std::string_view word) const noexcept {
    const Token& t = peek().token;
    if (t.kind != TokenKind::Ident || t.text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = t.text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

std::expected<Stmt, error::VexlSyntaxError> parse(std::string_view text) {
    auto tokens = tokenize(text);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    Parser p(std::move(*tokens));
    return p.parse_stmt();
}

std::expected<std::vector<Stmt>, error::VexlSyntaxError> parse_script(std::string_view text) {
    auto tokens = tokenize(text);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    Parser p(std::move(*tokens));
    return p.parse_script();
}

std::expected<Expr, error::VexlSyntaxError> parse_expr(std::string_view text) {
    auto tokens = tokenize(text);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    Parser p(std::move(*tokens));
    return p.parse_union();
}

std::expected<Expr, error::VexlSyntaxError> parse_pointer_expr(std::string_view text) {
    auto tokens = tokenize(text);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    Parser p(std::move(*tokens));
    return p.parse_pointer_expr();
}

}  // namespace zorva::parse
