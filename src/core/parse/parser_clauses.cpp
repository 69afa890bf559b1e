// Ordering items and lists, the row-locking clause of a select, and the
// substitution of a select's alias in its later clauses.
#include <utility>
#include <vector>

#include "core/parse/parser.hpp"

namespace zorva::parse {

ParseResult<SortExpr> Parser::parse_sort_expr() {
    auto e = parse_union();
    if (!e) return std::unexpected(std::move(e.error()));
    SortExpr item{std::move(*e), SortDirection::Asc, NonesOrder::Last};
    if (at(TokenKind::Asc)) {
        advance();
    } else if (at(TokenKind::Desc)) {
        advance();
        item.direction = SortDirection::Desc;
    }
    if (at_word("empty")) {
        advance();
        if (at(TokenKind::First)) item.nones = NonesOrder::First;
        else if (!at(TokenKind::Last)) return fail("expected FIRST or LAST after EMPTY");
        advance();
    }
    return item;
}

ParseResult<std::vector<SortExpr>> Parser::parse_sort_list() {
    std::vector<SortExpr> items;
    for (;;) {
        auto item = parse_sort_expr();
        if (!item) return std::unexpected(std::move(item.error()));
        items.push_back(std::move(*item));
        if (!at(TokenKind::Then) && !at_word("then")) return items;
        advance();
    }
}

ParseResult<std::optional<LockClause>> Parser::parse_lock_clause() {
    if (!at(TokenKind::For)) return std::nullopt;
    advance();
    LockClause lock;
    if (at(TokenKind::Update)) {
        advance();
        lock.strength = LockStrength::Update;
    } else if (at_word("share")) {
        advance();
        lock.strength = LockStrength::Share;
    } else if (at_word("no")) {
        advance();
        if (!at_word("key")) return fail("expected KEY after NO in FOR NO KEY UPDATE");
        advance();
        if (auto r = eat(TokenKind::Update); !r) return std::unexpected(std::move(r.error()));
        lock.strength = LockStrength::NoKeyUpdate;
    } else if (at_word("key")) {
        advance();
        if (!at_word("share")) return fail("expected SHARE after KEY in FOR KEY SHARE");
        advance();
        lock.strength = LockStrength::KeyShare;
    } else {
        return fail("expected UPDATE, SHARE, NO KEY UPDATE, or KEY SHARE after FOR");
    }
    if (at_word("nowait")) {
        advance();
        lock.wait = LockWait::NoWait;
    } else if (at_word("skip")) {
        advance();
        if (!at_word("locked")) return fail("expected LOCKED after SKIP");
        advance();
        lock.wait = LockWait::SkipLocked;
    }
    return lock;
}

// The rewrite descends only through unary and binary operators and call
// arguments; a bare name equal to the alias becomes its own copy of the result.
// It walks with an explicit list of pending nodes, so an operator chain of any
// length costs no stack.
Expr Parser::substitute_alias(Expr expr, std::string_view alias, const Expr& result) {
    std::vector<Expr*> pending{&expr};
    while (!pending.empty()) {
        Expr* e = pending.back();
        pending.pop_back();
        if (const auto* path = e->get_if<Path>()) {
            if (!path->partial && path->steps.size() == 1) {
                const auto* step = std::get_if<PathStep::Name>(&path->steps[0].node);
                if (step != nullptr && step->name == alias) *e = result;
            }
        } else if (auto* unary = e->get_if<Box<UnaryOp>>()) {
            pending.push_back(&(*unary)->operand);
        } else if (auto* binary = e->get_if<Box<BinOp>>()) {
            pending.push_back(&(*binary)->right);
            pending.push_back(&(*binary)->left);
        } else if (auto* call = e->get_if<FunctionCall>()) {
            for (auto it = call->kwargs.rbegin(); it != call->kwargs.rend(); ++it) pending.push_back(&it->second);
            for (auto it = call->args.rbegin(); it != call->args.rend(); ++it) pending.push_back(&*it);
        }
    }
    return expr;
}

}  // namespace zorva::parse
