// Operators and precedence: one rule per level, from the set operations down to
// the prefix operators and casts.
#include <utility>

#include "core/parse/parser.hpp"
#include "core/parse/parser_level.hpp"

namespace zorva::parse {

namespace {

std::optional<BinOpKind> or_op(TokenKind k) {
    if (k == TokenKind::Or) return BinOpKind::Or;
    return std::nullopt;
}

std::optional<BinOpKind> and_op(TokenKind k) {
    if (k == TokenKind::And) return BinOpKind::And;
    return std::nullopt;
}

std::optional<BinOpKind> add_op(TokenKind k) {
    switch (k) {
        case TokenKind::Plus: return BinOpKind::Add;
        case TokenKind::Minus: return BinOpKind::Sub;
        case TokenKind::PlusPlus: return BinOpKind::Concat;
        default: return std::nullopt;
    }
}

std::optional<BinOpKind> mul_op(TokenKind k) {
    switch (k) {
        case TokenKind::Star: return BinOpKind::Mul;
        case TokenKind::Slash: return BinOpKind::Div;
        case TokenKind::DoubleSlash: return BinOpKind::FloorDiv;
        case TokenKind::Percent: return BinOpKind::Mod;
        default: return std::nullopt;
    }
}

// The comparison a single token stands for ("not in" and friends are handled apart).
std::optional<BinOpKind> comparison_op(TokenKind k) {
    switch (k) {
        case TokenKind::Eq: return BinOpKind::Eq;
        case TokenKind::NotEq: return BinOpKind::Ne;
        case TokenKind::Lt: return BinOpKind::Lt;
        case TokenKind::LtEq: return BinOpKind::Le;
        case TokenKind::Gt: return BinOpKind::Gt;
        case TokenKind::GtEq: return BinOpKind::Ge;
        case TokenKind::QuestionEq: return BinOpKind::CoalesceEq;
        case TokenKind::QuestionNotEq: return BinOpKind::CoalesceNe;
        case TokenKind::In: return BinOpKind::In;
        case TokenKind::Like: return BinOpKind::Like;
        case TokenKind::Ilike: return BinOpKind::Ilike;
        default: return std::nullopt;
    }
}

std::optional<BinOpKind> negated_comparison_op(TokenKind k) {
    switch (k) {
        case TokenKind::In: return BinOpKind::NotIn;
        case TokenKind::Like: return BinOpKind::NotLike;
        case TokenKind::Ilike: return BinOpKind::NotIlike;
        default: return std::nullopt;
    }
}

}  // namespace

// Levels that group to the left: parse an operand, then while the current token
// is one of the level's operators, parse another and make the node over both.
// `build(left)` returns nullopt when the current token is no operator of the
// level; otherwise it consumes the operator, parses the right operand and
// returns the new node (or the operand's error).
template <class Build>
ParseResult<Expr> Parser::left_chain(ParseResult<Expr> (Parser::*operand)(), Build build) {
    Level level(*this);
    if (level.too_deep()) return too_deep();
    auto left = (this->*operand)();
    if (!left) return left;
    for (;;) {
        // Peeked first, so that the deepening is only counted for a real link.
        std::optional<ParseResult<Expr>> next = build(*left, level);
        if (!next) return left;
        if (!*next) return std::move(*next);
        *left = std::move(**next);
    }
}

ParseResult<Expr> Parser::parse_union() {
    return left_chain(&Parser::parse_if_else, [this](Expr& left, Level& level) -> std::optional<ParseResult<Expr>> {
        const TokenKind k = peek().token.kind;
        if (k != TokenKind::Union && k != TokenKind::Except && k != TokenKind::Intersect) return std::nullopt;
        if (!level.deepen()) return too_deep();
        advance();
        auto right = parse_if_else();
        if (!right) return right;
        if (k == TokenKind::Union) return Expr(Expr::Union{std::move(left), std::move(*right)});
        if (k == TokenKind::Except) return Expr(Expr::Except{std::move(left), std::move(*right)});
        return Expr(Expr::Intersect{std::move(left), std::move(*right)});
    });
}

ParseResult<Expr> Parser::parse_if_else() {
    Level level(*this);
    if (level.too_deep()) return too_deep();
    if (at(TokenKind::If)) {
        advance();
        auto condition = parse_or();
        if (!condition) return condition;
        if (auto r = eat(TokenKind::Then); !r) return std::unexpected(std::move(r.error()));
        auto then_value = parse_or();
        if (!then_value) return then_value;
        if (auto r = eat(TokenKind::Else); !r) return std::unexpected(std::move(r.error()));
        auto else_value = parse_if_else();
        if (!else_value) return else_value;
        return Expr(IfElse{std::move(*then_value), std::move(*condition), std::move(*else_value)});
    }
    auto value = parse_or();
    if (!value || !at(TokenKind::If)) return value;
    advance();
    auto condition = parse_or();
    if (!condition) return condition;
    if (auto r = eat(TokenKind::Else); !r) return std::unexpected(std::move(r.error()));
    auto else_value = parse_if_else();
    if (!else_value) return else_value;
    return Expr(IfElse{std::move(*value), std::move(*condition), std::move(*else_value)});
}

ParseResult<Expr> Parser::parse_or() {
    return left_chain(&Parser::parse_and, [this](Expr& left, Level& level) -> std::optional<ParseResult<Expr>> {
        auto op = or_op(peek().token.kind);
        if (!op) return std::nullopt;
        if (!level.deepen()) return too_deep();
        advance();
        auto right = parse_and();
        if (!right) return right;
        return Expr(BinOp{std::move(left), *op, std::move(*right)});
    });
}

ParseResult<Expr> Parser::parse_and() {
    return left_chain(&Parser::parse_not, [this](Expr& left, Level& level) -> std::optional<ParseResult<Expr>> {
        auto op = and_op(peek().token.kind);
        if (!op) return std::nullopt;
        if (!level.deepen()) return too_deep();
        advance();
        auto right = parse_not();
        if (!right) return right;
        return Expr(BinOp{std::move(left), *op, std::move(*right)});
    });
}

ParseResult<Expr> Parser::parse_not() {
    Level level(*this);
    if (level.too_deep()) return too_deep();
    if (!at(TokenKind::Not)) return parse_comparison();
    advance();
    auto operand = parse_not();
    if (!operand) return operand;
    return Expr(UnaryOp{UnaryOpKind::Not, std::move(*operand)});
}

ParseResult<Expr> Parser::parse_comparison() {
    Level level(*this);
    if (level.too_deep()) return too_deep();
    auto left = parse_coalesce();
    if (!left) return left;
    const TokenKind k = peek().token.kind;
    std::optional<BinOpKind> op = comparison_op(k);
    if (!op && k == TokenKind::Not) {
        op = negated_comparison_op(peek_ahead(1).token.kind);
        if (op) advance();
    }
    if (op) {
        advance();
        auto right = parse_coalesce();
        if (!right) return right;
        return Expr(BinOp{std::move(*left), *op, std::move(*right)});
    }
    if (k != TokenKind::Is) return left;
    advance();
    const bool negated = at(TokenKind::Not);
    if (negated) {
        advance();
        // The test becomes the operand of a "not": one node deeper.
        if (!level.deepen()) return too_deep();
    }
    auto ty = parse_type_expr();
    if (!ty) return std::unexpected(std::move(ty.error()));
    Expr test(Expr::TypeIs{std::move(*left), std::move(*ty)});
    if (!negated) return test;
    return Expr(UnaryOp{UnaryOpKind::Not, std::move(test)});
}

ParseResult<Expr> Parser::parse_coalesce() {
    return left_chain(&Parser::parse_add, [this](Expr& left, Level& level) -> std::optional<ParseResult<Expr>> {
        if (!at(TokenKind::DoubleQuestion)) return std::nullopt;
        if (!level.deepen()) return too_deep();
        advance();
        auto right = at(TokenKind::Not) ? parse_not() : parse_add();
        if (!right) return right;
        return Expr(BinOp{std::move(left), BinOpKind::Coalesce, std::move(*right)});
    });
}

ParseResult<Expr> Parser::parse_add() {
    return left_chain(&Parser::parse_mul, [this](Expr& left, Level& level) -> std::optional<ParseResult<Expr>> {
        auto op = add_op(peek().token.kind);
        if (!op) return std::nullopt;
        if (!level.deepen()) return too_deep();
        advance();
        auto right = parse_mul();
        if (!right) return right;
        return Expr(BinOp{std::move(left), *op, std::move(*right)});
    });
}

ParseResult<Expr> Parser::parse_mul() {
    return left_chain(&Parser::parse_pow, [this](Expr& left, Level& level) -> std::optional<ParseResult<Expr>> {
        auto op = mul_op(peek().token.kind);
        if (!op) return std::nullopt;
        if (!level.deepen()) return too_deep();
        advance();
        auto right = parse_pow();
        if (!right) return right;
        return Expr(BinOp{std::move(left), *op, std::move(*right)});
    });
}

ParseResult<Expr> Parser::parse_pow() {
    Level level(*this);
    if (level.too_deep()) return too_deep();
    auto base = parse_unary();
    if (!base || !at(TokenKind::DoubleStar)) return base;
    advance();
    auto exponent = parse_pow();
    if (!exponent) return exponent;
    return Expr(BinOp{std::move(*base), BinOpKind::Pow, std::move(*exponent)});
}

// A cast starts at the current "<" when the tokens after it spell a type that is
// closed by ">": "tuple<" or "array<", or an identifier with "::" identifier
// pairs; "optional" or "required" may come first. Keywords do not count.
bool Parser::cast_starts() const noexcept {
    std::size_t i = 1;
    const TokenKind first = peek_ahead(i).token.kind;
    if (first == TokenKind::Optional || first == TokenKind::Required) ++i;
    const Token& t = peek_ahead(i).token;
    if (t.kind != TokenKind::Ident) return false;
    if ((t.text == "tuple" || t.text == "array") && ahead_is(i + 1, TokenKind::Lt)) return true;
    ++i;
    while (ahead_is(i, TokenKind::DoubleColon) && ahead_is(i + 1, TokenKind::Ident)) i += 2;
    return ahead_is(i, TokenKind::Gt);
}

ParseResult<Expr> Parser::parse_unary() {
    Level level(*this);
    if (level.too_deep()) return too_deep();
    UnaryOpKind op;
    switch (peek().token.kind) {
        case TokenKind::Exists: op = UnaryOpKind::Exists; break;
        case TokenKind::Distinct: op = UnaryOpKind::Distinct; break;
        case TokenKind::Minus: op = UnaryOpKind::Minus; break;
        case TokenKind::Lt: {
            if (!cast_starts()) return parse_postfix();
            advance();
            // The cardinality marker changes nothing in the tree.
            if (at(TokenKind::Optional) || at(TokenKind::Required)) advance();
            auto ty = parse_type_expr();
            if (!ty) return std::unexpected(std::move(ty.error()));
            if (auto r = eat(TokenKind::Gt); !r) return std::unexpected(std::move(r.error()));
            auto operand = parse_unary();
            if (!operand) return operand;
            return Expr(TypeCast{std::move(*operand), std::move(*ty)});
        }
        default: return parse_postfix();
    }
    advance();
    auto operand = parse_unary();
    if (!operand) return operand;
    return Expr(UnaryOp{op, std::move(*operand)});
}

}  // namespace zorva::parse
