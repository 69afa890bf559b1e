// Ordering items and lists, the row-locking clause of a select, and the
// substitution of a select's alias in its later clauses.
#include <utility>
#include <vector>

#include "core/parse/parser.hpp"
#include "core/parse/parser_nodes.hpp"

namespace zorva::parse {

bool Parser::parse_sort_expr(SortExpr& out) {
    if (!parse_union(out.expr)) return false;
    out.direction = SortDirection::Asc;
    out.nones = NonesOrder::Last;
    if (at(TokenKind::Asc)) {
        advance();
    } else if (at(TokenKind::Desc)) {
        advance();
        out.direction = SortDirection::Desc;
    }
    if (at_word("empty")) {
        advance();
        if (at(TokenKind::First)) out.nones = NonesOrder::First;
        else if (!at(TokenKind::Last)) return fail("expected FIRST or LAST after EMPTY");
        advance();
    }
    return true;
}

bool Parser::parse_sort_list(std::vector<SortExpr>& out) {
    for (;;) {
        if (!parse_sort_expr(nodes::add(out))) return false;
        if (!at(TokenKind::Then) && !at_word("then")) return true;
        advance();
    }
}

bool Parser::parse_lock_clause(std::optional<LockClause>& out) {
    if (!at(TokenKind::For)) return true;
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
        if (!eat(TokenKind::Update)) return false;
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
    out = lock;
    return true;
}

namespace {

// Calls use(e) for every bare name equal to the alias that the rewrite reaches:
// it descends only through unary and binary operators and call arguments. It
// keeps a list of pending nodes instead of recursing, so an operator chain of
// any length costs no stack.
template <class E, class Use>
void for_each_alias_use(E& expr, std::string_view alias, Use use) {
    std::vector<E*> pending{&expr};
    while (!pending.empty()) {
        E* e = pending.back();
        pending.pop_back();
        if (const auto* path = e->template get_if<Path>()) {
            if (!path->partial && path->steps.size() == 1) {
                const auto* step = std::get_if<PathStep::Name>(&path->steps[0].node);
                if (step != nullptr && step->name == alias) use(*e);
            }
        } else if (auto* unary = e->template get_if<Box<UnaryOp>>()) {
            pending.push_back(&(*unary)->operand);
        } else if (auto* binary = e->template get_if<Box<BinOp>>()) {
            pending.push_back(&(*binary)->right);
            pending.push_back(&(*binary)->left);
        } else if (auto* call = e->template get_if<FunctionCall>()) {
            for (auto it = call->kwargs.rbegin(); it != call->kwargs.rend(); ++it) pending.push_back(&it->second);
            for (auto it = call->args.rbegin(); it != call->args.rend(); ++it) pending.push_back(&*it);
        }
    }
}

}  // namespace

// Each use of the alias becomes its own copy of the result.
Expr Parser::substitute_alias(Expr expr, std::string_view alias, const Expr& result) {
    for_each_alias_use(expr, alias, [&](Expr& use) { use = result; });
    return expr;
}

std::size_t Parser::count_alias_uses(const Expr& expr, std::string_view alias) {
    std::size_t uses = 0;
    for_each_alias_use(expr, alias, [&](const Expr&) { ++uses; });
    return uses;
}

}  // namespace zorva::parse
