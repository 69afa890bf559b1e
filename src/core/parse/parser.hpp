#pragma once
// The recursive-descent parser over the lexer's tokens.
//
// Every rule parses into the slot its caller gives it and returns whether it
// succeeded; the first syntax error is kept in the parser and ends the whole
// parse (there is no recovery). Rules build each node before parsing its
// children and parse the children straight into the node, so a rule's stack
// frame holds no syntax-tree values: that keeps the stack that deep nesting
// costs small and measurable (see kMaxNesting).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/parse/ast.hpp"
#include "core/parse/lexer.hpp"
#include "core/parse/token.hpp"

namespace zorva::parse {

// How deeply a text may nest. The count is one per rule the parser is inside
// (a parenthesis passes through the 12 rules of the expression chain), more
// for the constructs whose nesting costs more stack (see Parser::enter), plus
// one per link of an operator or postfix chain, but for chains of `or` and of
// `and`: their links are no nesting, since everything that walks the tree
// follows a chain's left operands in a loop. Parser recursion and the depth of
// the tree built, not counting those links, both stay within the count, so the
// limit bounds the native stack of the parser and of everything that walks the
// tree recursively afterwards, the compiler included.
//
// Chosen by measurement: NestingLimit.StackUse (tests/cpp/parse/
// parser_nesting_test.cpp) parses every form of nesting at the limit on a
// 1 MiB thread and prints the stack taken. In the ASan+UBSan build the worst
// form takes 213 KiB to parse (nested calls) and 226 KiB to print (nested
// calls with filters), 122 KiB to copy and 59 KiB to destroy; without
// sanitizers all stay under 55 KiB. That leaves about three quarters of a
// 1 MiB stack to a compiler walking the same tree, while a "+" chain of over
// 500 terms inside a filter of a nested shape still parses, as do about 50
// nested parentheses or 145 nested statements.
inline constexpr std::size_t kMaxNesting = 600;

// The refusal past kMaxNesting, in what a user nests rather than in levels alone.
inline constexpr std::string_view kNestedTooDeeply =
    "query is nested too deeply: about 48 parentheses, calls, arrays or tuples nest in one another, fewer "
    "sub-selects or shapes (the parser counts 600 levels, about 12 for each parenthesis)";
static_assert(kMaxNesting == 600, "kNestedTooDeeply gives the limit and what it lets nest");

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
    // Consumes the current token when it is of kind `expected` (every token the
    // grammar expects is one without payload); otherwise records "expected {},
    // found {}" at the current token.
    bool eat(TokenKind expected) {
        if (!at(expected)) return fail_expected(expected);
        advance();
        return true;
    }
    // A copy of `message` at the current token.
    error::VexlSyntaxError err(std::string message) const;
    // An identifier's text, or a keyword as written; advances.
    bool eat_ident(std::string& out);
    std::optional<std::string> keyword_ident_spelling() const;
    std::optional<std::string> keyword_as_ident() const;
    std::optional<std::string> unreserved_keyword_as_ident() const;
    // The first error, once a rule has returned false.
    error::VexlSyntaxError take_error() { return std::move(*error_); }

    // --- expressions: one rule per precedence level, loosest first ----------
    bool parse_union(Expr& out);
    bool parse_if_else(Expr& out);
    bool parse_or(Expr& out);
    bool parse_and(Expr& out);
    bool parse_not(Expr& out);
    bool parse_comparison(Expr& out);
    bool parse_coalesce(Expr& out);
    bool parse_add(Expr& out);
    bool parse_mul(Expr& out);
    bool parse_pow(Expr& out);
    bool parse_unary(Expr& out);

    // --- primary and postfix forms, calls, types ----------------------------
    bool parse_postfix(Expr& out);
    bool parse_name_expr(std::string name, Expr& out);
    bool parse_func_call_args(std::optional<std::string> module, std::string name, Expr& out);
    bool parse_type_expr(TypeExpr& out);
    bool parse_object_ref(ObjectRef& out);

    // --- statements -----------------------------------------------------------
    bool parse_stmt(Stmt& out);
    bool parse_script(std::vector<Stmt>& out);
    bool parse_stmt_inner(Stmt& out);
    bool parse_inner_stmt(Stmt& out);
    bool parse_select(Stmt& out);
    bool parse_insert(Stmt& out);
    bool parse_update(Stmt& out);
    bool parse_delete(Stmt& out);
    bool parse_with(Stmt& out);
    bool parse_for(Stmt& out);
    bool parse_group(Stmt& out);
    bool parse_pointer_expr(Expr& out);
    // A delete or update whose subject carries a shape becomes a select of that
    // shape over the statement; otherwise the statement as written.
    static Stmt returning_subject_shape(Expr subject, std::optional<Expr> filter);
    static Stmt returning_subject_shape(Expr subject, std::optional<Expr> filter, std::vector<ShapeElement> assignments);
    static Expr extend_path(Expr expr, PathStep step);

    // --- shapes, ordering, locking, alias ------------------------------------
    bool parse_shape_body(std::vector<ShapeElement>& out);
    bool parse_sort_expr(SortExpr& out);
    bool parse_sort_list(std::vector<SortExpr>& out);
    bool parse_lock_clause(std::optional<LockClause>& out);
    static Expr substitute_alias(Expr expr, std::string_view alias, const Expr& result);
    // How many uses of the alias substitute_alias would replace.
    static std::size_t count_alias_uses(const Expr& expr, std::string_view alias);

private:
    // Nesting bookkeeping. Every rule that can take part in a recursion enters
    // a level on entry and leaves it on success (a failure ends the parse, so
    // nothing is restored then); past kMaxNesting it fails. `reach_` is the
    // deepest level that what is being built reaches; a rule measures the
    // reach of its own node from its level, and leaving hands it on to the
    // caller. A chain loop calls deepen() before each link: the expression built
    // so far becomes the new node's left child, one level further down, however
    // deep it already reaches. So an "or" chain over an operand that is itself a
    // long chain in parentheses counts both, and the tree is never deeper than
    // what was counted.
    struct Mark {
        std::size_t depth;
        std::size_t reach;
    };
    bool enter(Mark& m, std::size_t weight = 1) {
        m = {depth_, reach_};
        depth_ += weight;
        reach_ = depth_;
        return depth_ <= kMaxNesting || too_deep();
    }
    bool leave(const Mark& m) {
        depth_ = m.depth;
        if (m.reach > reach_) reach_ = m.reach;
        return true;
    }
    // Some constructs count more than one level, so that every level counted
    // costs about the same stack: nested in itself, a statement, a shape, a
    // type, a power or a conditional costs several times what one rule of the
    // expression chain does, in parsing or in walking the tree (measured with
    // the sanitizer build; see kMaxNesting).
    static constexpr std::size_t kStatementWeight = 4;  // each statement
    static constexpr std::size_t kAnalyzeWeight = 2;    // each "analyze" prefix
    static constexpr std::size_t kShapeWeight = 2;      // each shape body, and each element
    static constexpr std::size_t kTypeWeight = 3;       // each type, and each tuple element
    static constexpr std::size_t kRightNestWeight = 1;  // added for an exponent or an else branch

    // Every use of a select's alias becomes a copy of its result, so a text
    // can make copies of the square of its size. The tokens of the result times
    // the number of uses may not exceed this (about 1M tokens, in the order of
    // 100 MB of tree).
    static constexpr std::size_t kMaxAliasCopyTokens = std::size_t{1} << 20;

    bool deepen() {
        if (reach_ + 1 > kMaxNesting) return too_deep();
        ++reach_;
        return true;
    }

    bool at(TokenKind k) const noexcept { return tokens_[pos_].token.kind == k; }
    bool ahead_is(std::size_t n, TokenKind k) const noexcept { return peek_ahead(n).token.kind == k; }
    // The current token is an identifier spelling `word` (ASCII case ignored).
    bool at_word(std::string_view word) const noexcept;
    // The current token is one of the keywords that may name a free object's
    // first element.
    bool at_unreserved_keyword() const noexcept;

    // Failures record the first error at the current token and return false.
    bool fail(std::string_view message);
    bool fail_expected(TokenKind expected);
    bool fail_found(std::string_view before, std::string_view after = {});
    bool too_deep();
    bool fail_segments(const std::string& module, const std::string& name);
    // At the alias token: the copies of the result would be too large.
    bool alias_too_large(std::size_t at, const std::string& alias, std::size_t uses);

    bool parse_primary(Expr& out);
    bool parse_name_token(Expr& out);
    void take_name(std::string& dst);
    bool parse_type_filter(Expr& out);
    bool parse_name_rest(Expr& out);
    bool parse_global(Expr& out);
    bool parse_call_rest(FunctionCall& call);
    bool parse_tuple_type(TypeExpr& out);
    bool parse_array_type(TypeExpr& out);
    bool parse_wrapped_type(TypeExpr& out);
    bool parse_named_type(TypeExpr& out);
    bool parse_relative(Expr& out);
    bool parse_parameter(Expr& out);
    bool parse_brackets(Expr& out);
    bool parse_braces(Expr& out);
    bool parse_parens(Expr& out);
    bool parse_sub_stmt(Expr& out);
    bool parse_tuple_rest(Expr& out);
    bool parse_named_tuple_rest(Expr& out);
    bool parse_call_arg(FunctionCall& call);
    bool parse_subscript(Expr& out);
    bool parse_postfix_step(Expr& out);
    bool parse_comparison_rest(Expr& out);
    bool parse_else(Expr& out);
    bool parse_cast(Expr& out);
    bool parse_shape_element(ShapeElement& out);
    bool parse_nested_shape(ShapeElement& out);
    // The "filter", "order by", "offset", "limit" tail, each optional.
    bool parse_tail(std::optional<Expr>& filter, std::vector<SortExpr>& order_by, std::optional<Expr>& offset,
                    std::optional<Expr>& limit);
    bool parse_modifying_subject(Expr& subject, std::optional<Expr>& filter);
    bool cast_starts() const noexcept;

    TokenList tokens_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    std::size_t reach_ = 0;
    std::optional<error::VexlSyntaxError> error_;
};

}  // namespace zorva::parse
