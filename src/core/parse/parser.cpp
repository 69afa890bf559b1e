// The parser's core operations and the module's entry points.
#include "core/parse/parser.hpp"

#include <algorithm>

#include "core/parse/parse.hpp"

namespace zorva::parse {

namespace {

// The match is exact, so only a lower-case spelling is found.
bool is_unreserved(std::string_view lower) noexcept {
    static constexpr std::string_view kUnreserved[] = {"asc",   "desc",  "first",  "last",     "then",
                                                       "order", "using", "unless", "conflict", "required"};
    return std::find(std::begin(kUnreserved), std::end(kUnreserved), lower) != std::end(kUnreserved);
}

}  // namespace

// The position comes from the current token, so a rule has to report a problem before it advances
// past the token at fault.
error::VexlSyntaxError Parser::err(std::string message) const {
    const SpannedToken& t = peek();
    return error::VexlSyntaxError{std::move(message), t.line, t.column};
}

// The failure paths are kept out of line so that the message texts they build
// take no room in the frames of the recursive rules.
[[gnu::noinline, gnu::cold]] bool Parser::fail(std::string_view message) {
    // Only the first error is stored; a later call while the rules unwind leaves it alone. The
    // constant false lets a rule end with "return fail(...)".
    if (!error_) error_ = err(std::string(message));
    return false;
}

[[gnu::noinline, gnu::cold]] bool Parser::fail_expected(TokenKind expected) {
    std::string msg = "expected ";
    Token(expected).append_display(msg);
    msg += ", found ";
    peek().token.append_display(msg);
    return fail(msg);
}

[[gnu::noinline, gnu::cold]] bool Parser::fail_found(std::string_view before, std::string_view after) {
    std::string msg(before);
    peek().token.append_display(msg);
    msg += after;
    return fail(msg);
}

[[gnu::noinline, gnu::cold]] bool Parser::too_deep() { return fail(kNestedTooDeeply); }

// On failure nothing is consumed and out keeps its old value.
bool Parser::eat_ident(std::string& out) {
    Token& t = tokens_[pos_].token;
    if (t.kind == TokenKind::Ident) {
        // A consumed token is never looked at again, so its text can be taken.
        out = std::move(t.text);
        advance();
        return true;
    }
    if (auto kw = keyword_as_ident()) {
        out = std::move(*kw);
        advance();
        return true;
    }
    return fail_found("expected an identifier, found ");
}

std::optional<std::string> Parser::keyword_ident_spelling() const {
    const TokenKind k = peek().token.kind;
    if (!is_keyword(k)) return std::nullopt;
    return std::string(keyword_spelling(k));
}

std::optional<std::string> Parser::keyword_as_ident() const {
    const SpannedToken& t = peek();
    if (!is_keyword(t.token.kind)) return std::nullopt;
    // The text as written wins; the keyword's standard spelling is only the fallback when the
    // token carries no raw text.
    if (t.raw) return *t.raw;
    return keyword_ident_spelling();
}

// Like the two lookups above, this only looks: a caller that uses the name must advance itself.
std::optional<std::string> Parser::unreserved_keyword_as_ident() const {
    if (!at_unreserved_keyword()) return std::nullopt;
    return keyword_as_ident();
}

bool Parser::at_unreserved_keyword() const noexcept {
    const TokenKind k = peek().token.kind;
    return is_keyword(k) && is_unreserved(keyword_spelling(k));
}

// Only the token's letters are folded, so word must be given in lower case: "EMPTY" in the text
// matches at_word("empty"). A keyword token never matches, whatever its spelling, which is why
// parse_sort_list tests for both TokenKind::Then and the word "then".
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

namespace {

// Lexes the text and runs one rule over it.
template <class T, class Rule>
std::expected<T, error::VexlSyntaxError> run(std::string_view text, T out, Rule rule) {
    // The whole text is lexed before the rule starts, so a lexical error fails the call even in a
    // tail that the rule would have ignored.
    auto tokens = tokenize(text);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    Parser p(std::move(*tokens));
    // take_error dereferences the stored error, so a rule may return false only after one of the
    // fail functions has recorded it. A half-built out is dropped here.
    if (!(p.*rule)(out)) return std::unexpected(p.take_error());
    return out;
}

}  // namespace

std::expected<Stmt, error::VexlSyntaxError> parse(std::string_view text) {
    return run(text, Stmt(SelectStmt{}), &Parser::parse_stmt);
}

std::expected<std::vector<Stmt>, error::VexlSyntaxError> parse_script(std::string_view text) {
    return run(text, std::vector<Stmt>{}, &Parser::parse_script);
}

std::expected<Expr, error::VexlSyntaxError> parse_expr(std::string_view text) {
    // parse_union stops at the first token that cannot continue the expression and does not ask
    // for the end: "1 + 2 )" gives the sum and leaves ")" unread.
    return run(text, Expr(), &Parser::parse_union);
}

std::expected<Expr, error::VexlSyntaxError> parse_pointer_expr(std::string_view text) {
    return run(text, Expr(), &Parser::parse_pointer_expr);
}

}  // namespace zorva::parse
