// Operators and precedence: one rule per level, from the set operations down to
// the prefix operators and casts.
#include "core/parse/parser.hpp"
#include "core/parse/parser_nodes.hpp"

namespace zorva::parse {

namespace {

bool add_op(TokenKind k, BinOpKind& op) {
    switch (k) {
        case TokenKind::Plus: op = BinOpKind::Add; return true;
        case TokenKind::Minus: op = BinOpKind::Sub; return true;
        case TokenKind::PlusPlus: op = BinOpKind::Concat; return true;
        default: return false;
    }
}

bool mul_op(TokenKind k, BinOpKind& op) {
    switch (k) {
        case TokenKind::Star: op = BinOpKind::Mul; return true;
        case TokenKind::Slash: op = BinOpKind::Div; return true;
        case TokenKind::DoubleSlash: op = BinOpKind::FloorDiv; return true;
        case TokenKind::Percent: op = BinOpKind::Mod; return true;
        default: return false;
    }
}

// The comparison one token stands for ("not in" and its kin are two tokens).
bool comparison_op(TokenKind k, BinOpKind& op) {
    switch (k) {
        case TokenKind::Eq: op = BinOpKind::Eq; return true;
        case TokenKind::NotEq: op = BinOpKind::Ne; return true;
        case TokenKind::Lt: op = BinOpKind::Lt; return true;
        case TokenKind::LtEq: op = BinOpKind::Le; return true;
        case TokenKind::Gt: op = BinOpKind::Gt; return true;
        case TokenKind::GtEq: op = BinOpKind::Ge; return true;
        case TokenKind::QuestionEq: op = BinOpKind::CoalesceEq; return true;
        case TokenKind::QuestionNotEq: op = BinOpKind::CoalesceNe; return true;
        case TokenKind::In: op = BinOpKind::In; return true;
        case TokenKind::Like: op = BinOpKind::Like; return true;
        case TokenKind::Ilike: op = BinOpKind::Ilike; return true;
        default: return false;
    }
}

bool negated_comparison_op(TokenKind k, BinOpKind& op) {
    switch (k) {
        case TokenKind::In: op = BinOpKind::NotIn; return true;
        case TokenKind::Like: op = BinOpKind::NotLike; return true;
        case TokenKind::Ilike: op = BinOpKind::NotIlike; return true;
        default: return false;
    }
}

}  // namespace

// The left-grouping levels (set operations, or, and, coalescing, sums,
// products) parse an operand, then while the current token is one of the
// level's operators put a node over the operand so far and parse the right
// operand into it.

bool Parser::parse_union(Expr& out) {
    Mark m;
    if (!enter(m) || !parse_if_else(out)) return false;
    for (;;) {
        const TokenKind k = peek().token.kind;
        if (k != TokenKind::Union && k != TokenKind::Except && k != TokenKind::Intersect) return leave(m);
        if (!deepen()) return false;
        advance();
        if (!parse_if_else(nodes::wrap_set_op(out, k))) return false;
    }
}

bool Parser::parse_if_else(Expr& out) {
    Mark m;
    if (!enter(m)) return false;
    if (at(TokenKind::If)) {
        advance();
        IfElse& node = nodes::put_if_else(out);
        if (!parse_or(node.condition) || !eat(TokenKind::Then) || !parse_or(node.if_expr) || !eat(TokenKind::Else) ||
            !parse_else(node.else_expr))
            return false;
        return leave(m);
    }
    if (!parse_or(out)) return false;
    if (!at(TokenKind::If)) return leave(m);
    advance();
    IfElse& node = nodes::wrap_if_else(out);
    if (!parse_or(node.condition) || !eat(TokenKind::Else) || !parse_else(node.else_expr)) return false;
    return leave(m);
}

// The else branch, which nests conditionals to the right.
bool Parser::parse_else(Expr& out) {
    Mark m;
    return enter(m, kRightNestWeight) && parse_if_else(out) && leave(m);
}

// A chain of `or` or of `and` is as long as generated code makes it ("any of
// these"), and costs no stack: everything that walks the tree follows the left
// operands of a chain in a loop. So its links are not nesting; its operands
// still count as deep as they reach.
bool Parser::parse_or(Expr& out) {
    Mark m;
    if (!enter(m) || !parse_and(out)) return false;
    while (at(TokenKind::Or)) {
        advance();
        if (!parse_and(nodes::wrap_binop(out, BinOpKind::Or).right)) return false;
    }
    return leave(m);
}

bool Parser::parse_and(Expr& out) {
    Mark m;
    if (!enter(m) || !parse_not(out)) return false;
    while (at(TokenKind::And)) {
        advance();
        if (!parse_not(nodes::wrap_binop(out, BinOpKind::And).right)) return false;
    }
    return leave(m);
}

bool Parser::parse_not(Expr& out) {
    Mark m;
    if (!enter(m)) return false;
    if (at(TokenKind::Not)) {
        advance();
        if (!parse_not(nodes::put_unary(out, UnaryOpKind::Not).operand)) return false;
    } else if (!parse_comparison(out)) {
        return false;
    }
    return leave(m);
}

bool Parser::parse_comparison(Expr& out) {
    Mark m;
    if (!enter(m) || !parse_coalesce(out) || !parse_comparison_rest(out)) return false;
    return leave(m);
}

// At most one comparison after the left operand; a second one is left unread.
bool Parser::parse_comparison_rest(Expr& out) {
    const TokenKind k = peek().token.kind;
    BinOpKind op;
    if (comparison_op(k, op)) {
        advance();
        return parse_coalesce(nodes::wrap_binop(out, op).right);
    }
    if (k == TokenKind::Not) {
        if (!negated_comparison_op(peek_ahead(1).token.kind, op)) return true;  // "not" is left to the caller
        advance();
        advance();
        return parse_coalesce(nodes::wrap_binop(out, op).right);
    }
    if (k != TokenKind::Is) return true;
    advance();
    if (!at(TokenKind::Not)) return parse_type_expr(nodes::wrap_type_is(out).ty);
    advance();
    // "x is not T" is not (x is T): the test sits one node lower.
    if (!deepen()) return false;
    Expr::TypeIs& test = nodes::wrap_type_is(out);
    if (!parse_type_expr(test.ty)) return false;
    nodes::wrap_not(out);
    return true;
}

bool Parser::parse_coalesce(Expr& out) {
    Mark m;
    if (!enter(m) || !parse_add(out)) return false;
    while (at(TokenKind::DoubleQuestion)) {
        if (!deepen()) return false;
        advance();
        Expr& right = nodes::wrap_binop(out, BinOpKind::Coalesce).right;
        if (!(at(TokenKind::Not) ? parse_not(right) : parse_add(right))) return false;
    }
    return leave(m);
}

bool Parser::parse_add(Expr& out) {
    Mark m;
    if (!enter(m) || !parse_mul(out)) return false;
    BinOpKind op;
    while (add_op(peek().token.kind, op)) {
        if (!deepen()) return false;
        advance();
        if (!parse_mul(nodes::wrap_binop(out, op).right)) return false;
    }
    return leave(m);
}

bool Parser::parse_mul(Expr& out) {
    Mark m;
    if (!enter(m) || !parse_pow(out)) return false;
    BinOpKind op;
    while (mul_op(peek().token.kind, op)) {
        if (!deepen()) return false;
        advance();
        if (!parse_pow(nodes::wrap_binop(out, op).right)) return false;
    }
    return leave(m);
}

bool Parser::parse_pow(Expr& out) {
    Mark m;
    if (!enter(m) || !parse_unary(out)) return false;
    if (at(TokenKind::DoubleStar)) {
        advance();
        // Exponents nest to the right.
        Mark e;
        if (!enter(e, kRightNestWeight) || !parse_pow(nodes::wrap_binop(out, BinOpKind::Pow).right)) return false;
        leave(e);
    }
    return leave(m);
}

// A cast starts at the current "<" when the tokens after it spell a type that is
// closed by ">": "tuple<", "array<", "range<", "multirange<" or "optional<", or
// an identifier with "::" identifier pairs; "optional" or "required" may come
// first. Other keywords do not count.
bool Parser::cast_starts() const noexcept {
    std::size_t i = 1;
    const TokenKind first = peek_ahead(i).token.kind;
    if (first == TokenKind::Optional && ahead_is(i + 1, TokenKind::Lt)) return true;
    if (first == TokenKind::Optional || first == TokenKind::Required) ++i;
    const Token& t = peek_ahead(i).token;
    if (t.kind != TokenKind::Ident) return false;
    if ((t.text == "tuple" || t.text == "array" || t.text == "range" || t.text == "multirange") &&
        ahead_is(i + 1, TokenKind::Lt)) {
        return true;
    }
    ++i;
    while (ahead_is(i, TokenKind::DoubleColon) && ahead_is(i + 1, TokenKind::Ident)) i += 2;
    return ahead_is(i, TokenKind::Gt);
}

bool Parser::parse_unary(Expr& out) {
    Mark m;
    if (!enter(m)) return false;
    UnaryOpKind op;
    switch (peek().token.kind) {
        case TokenKind::Exists: op = UnaryOpKind::Exists; break;
        case TokenKind::Distinct: op = UnaryOpKind::Distinct; break;
        case TokenKind::Minus: op = UnaryOpKind::Minus; break;
        case TokenKind::Lt:
            if (cast_starts()) {
                if (!parse_cast(out)) return false;
                return leave(m);
            }
            [[fallthrough]];
        default:
            if (!parse_postfix(out)) return false;
            return leave(m);
    }
    advance();
    if (!parse_unary(nodes::put_unary(out, op).operand)) return false;
    return leave(m);
}

bool Parser::parse_cast(Expr& out) {
    advance();  // "<"
    // The cardinality marker changes nothing in the tree.
    if ((at(TokenKind::Optional) || at(TokenKind::Required)) && !ahead_is(1, TokenKind::Lt)) advance();
    TypeCast& node = nodes::put_cast(out);
    return parse_type_expr(node.ty) && eat(TokenKind::Gt) && parse_unary(node.expr);
}

}  // namespace zorva::parse
