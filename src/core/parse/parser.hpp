#pragma once
// The recursive-descent parser over the lexer's tokens. Every rule returns the
// node it built or the first syntax error, which every rule above returns
// unchanged; there is no recovery.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/parse/ast.hpp"
#include "core/parse/lexer.hpp"
#include "core/parse/token.hpp"

namespace zorva::parse {

template <class T>
using ParseResult = std::expected<T, error::VexlSyntaxError>;

// How deeply a text may nest, counted in parser rule levels plus one level per
// link of an operator or postfix chain (see Parser::Level). The parser recurses
// once per counted level and the tree it builds is no deeper than the count, so
// this bounds the native stack of the parser and of everything that later walks
// the tree recursively (the compiler, copies, destruction).
//
// Measured with the ASan+UBSan build (tests/cpp/parse/nesting_test.cpp prints
// the figures): the deepest-costing forms at this limit take at most about
// 150 KiB of stack to parse and about 60 KiB to copy, compare, print and
// destroy, so parsing and a compiler that spends a few times as much per level
// stay well inside a 1 MiB thread stack. A parenthesis costs 12 levels (one
// per precedence level), so the limit allows about 80 nested parentheses, and
// an operator chain of 1000 terms.
inline constexpr std::size_t kMaxNesting = 1200;

class Parser {
public:
    explicit Parser(TokenList tokens) noexcept : tokens_(std::move(tokens)) {}

    // --- core -------------------------------------------------------------
    const SpannedToken& peek() const noexcept { return tokens_[pos_]; }
    void advance() noexcept {
        if (pos_ + 1 < tokens_.size()) ++pos_;
    }
    // The token n places after the current one, or the final End token.
    const SpannedToken& peek_ahead(std::size_t n) const noexcept {
        return n < tokens_.size() - pos_ ? tokens_[pos_ + n] : tokens_.back();
    }
    ParseResult<void> eat(const Token& expected);
    error::VexlSyntaxError err(std::string message) const;
    // An identifier's text, or a keyword as written; advances.
    ParseResult<std::string> eat_ident();
    std::optional<std::string> keyword_ident_spelling() const;
    std::optional<std::string> keyword_as_ident() const;
    std::optional<std::string> unreserved_keyword_as_ident() const;

    // --- expressions: one rule per precedence level, loosest first ----------
    ParseResult<Expr> parse_union();
    ParseResult<Expr> parse_if_else();
    ParseResult<Expr> parse_or();
    ParseResult<Expr> parse_and();
    ParseResult<Expr> parse_not();
    ParseResult<Expr> parse_comparison();
    ParseResult<Expr> parse_coalesce();
    ParseResult<Expr> parse_add();
    ParseResult<Expr> parse_mul();
    ParseResult<Expr> parse_pow();
    ParseResult<Expr> parse_unary();

    // --- primary and postfix forms, calls, types ----------------------------
    ParseResult<Expr> parse_postfix();
    ParseResult<Expr> parse_name_expr(std::string name);
    ParseResult<Expr> parse_func_call_args(std::optional<std::string> module, std::string name);
    ParseResult<TypeExpr> parse_type_expr();
    ParseResult<ObjectRef> parse_object_ref();

    // --- statements -----------------------------------------------------------
    ParseResult<Stmt> parse_stmt();
    ParseResult<std::vector<Stmt>> parse_script();
    ParseResult<Stmt> parse_stmt_inner();
    ParseResult<Stmt> parse_inner_stmt();
    ParseResult<Stmt> parse_select();
    ParseResult<Stmt> parse_insert();
    ParseResult<Stmt> parse_update();
    ParseResult<Stmt> parse_delete();
    ParseResult<Stmt> parse_with();
    ParseResult<Stmt> parse_for();
    ParseResult<Stmt> parse_group();
    ParseResult<Expr> parse_pointer_expr();
    // A delete or update whose subject carries a shape becomes a select of that
    // shape over the statement; otherwise the statement as written.
    static Stmt returning_subject_shape(Expr subject, std::optional<Expr> filter);
    static Stmt returning_subject_shape(Expr subject, std::optional<Expr> filter, std::vector<ShapeElement> assignments);
    static Expr extend_path(Expr expr, PathStep step);

    // --- shapes, ordering, locking, alias ------------------------------------
    ParseResult<std::vector<ShapeElement>> parse_shape_body();
    ParseResult<SortExpr> parse_sort_expr();
    ParseResult<std::vector<SortExpr>> parse_sort_list();
    ParseResult<std::optional<LockClause>> parse_lock_clause();
    static Expr substitute_alias(Expr expr, std::string_view alias, const Expr& result);

private:
    class Level;

    bool at(TokenKind k) const noexcept { return tokens_[pos_].token.kind == k; }
    bool ahead_is(std::size_t n, TokenKind k) const noexcept { return peek_ahead(n).token.kind == k; }
    // The current token is an identifier spelling `word` (ASCII case ignored).
    bool at_word(std::string_view word) const noexcept;
    std::unexpected<error::VexlSyntaxError> fail(std::string message) const { return std::unexpected(err(std::move(message))); }
    std::unexpected<error::VexlSyntaxError> too_deep() const;

    template <class Build>
    ParseResult<Expr> left_chain(ParseResult<Expr> (Parser::*operand)(), Build build);
    ParseResult<Expr> parse_primary();
    ParseResult<Expr> parse_braces();
    ParseResult<Expr> parse_parens();
    ParseResult<ShapeElement> parse_shape_element();
    // The "filter", "order by", "offset", "limit" tail, each optional.
    struct Tail {
        std::optional<Expr> filter;
        std::vector<SortExpr> order_by;
        std::optional<Expr> offset;
        std::optional<Expr> limit;
    };
    ParseResult<void> parse_tail(Tail& tail);
    bool cast_starts() const noexcept;

    TokenList tokens_;
    std::size_t pos_ = 0;
    // Nesting bookkeeping (Parser::Level): the level of the rule running now, and
    // the deepest level that the expression being built reaches.
    std::size_t depth_ = 0;
    std::size_t reach_ = 0;
};

}  // namespace zorva::parse
