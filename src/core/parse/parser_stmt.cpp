// Statements: the single-statement and script loops, the eight statement kinds,
// the pointer-expression rule and the rewrite of shaped delete and update
// subjects.
#include <utility>

#include "core/parse/parser.hpp"
#include "core/parse/parser_nodes.hpp"

namespace zorva::parse {

namespace {

// The shape written on a delete or update subject ("delete User { name } ..."),
// or null when the subject carries none.
ShapeExpr* returning_shape(Expr& subject) {
    auto* shape = subject.get_if<Box<ShapeExpr>>();
    // A shape with no expr is a free object: nothing stands before its braces that could be
    // deleted or updated. It counts as carrying no shape, so callers can dereference expr after a
    // non-null result.
    if (shape == nullptr || !(*shape)->expr) return nullptr;
    return shape->get();
}

// Builds a select whose result is `inner` as a subquery with the elements of `shape` applied to
// it; the later clauses stay empty. The elements are moved out, so `shape` is left hollow, and its
// expr must already have been taken by the caller.
Stmt select_shape_over(Stmt inner, ShapeExpr& shape) {
    Expr result(ShapeExpr{Expr(Expr::SubQuery{std::move(inner)}), std::move(shape.elements), shape.marker_offset});
    return SelectStmt{std::move(result), std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt};
}

// A delete or update just parsed into `slot`, rewritten when its subject
// carries a shape.
[[gnu::noinline]] void rewrite_returning(Stmt& slot) {
    // The parts of the old node are moved into by-value parameters and the new statement is
    // complete before `slot` is assigned. After the assignment d or u no longer points at a live
    // node.
    if (auto* d = slot.get_if<DeleteStmt>()) {
        if (returning_shape(d->subject))
            slot = Parser::returning_subject_shape(std::move(d->subject), std::move(d->filter));
    } else if (auto* u = slot.get_if<UpdateStmt>()) {
        if (returning_shape(u->subject))
            slot = Parser::returning_subject_shape(std::move(u->subject), std::move(u->filter), std::move(u->shape));
    }
}

// A loop body read as an expression: a statement in an expression stands for
// itself, any other expression is selected.
[[gnu::noinline]] void unwrap_body(Stmt& body) {
    // The body must already hold a SelectStmt, since the pointer is dereferenced without a test;
    // parse_for puts one there first.
    auto& select = *body.get_if<SelectStmt>();
    // Only a result that is a subquery as a whole is unwrapped. A subquery that is just one
    // operand of a larger expression leaves the select in place.
    if (auto* sub = select.result.get_if<Expr::SubQuery>()) body = std::move(*sub->stmt);
}

// The shape of a group's subject is split off; a free object groups over an
// empty path.
[[gnu::noinline]] void split_group_shape(GroupStmt& group) {
    auto* shape = group.subject.get_if<Box<ShapeExpr>>();
    if (shape == nullptr) return;
    group.shape = std::move((*shape)->elements);
    // Taken into a local first, because assigning to group.subject ends the life of the ShapeExpr
    // that `shape` points into.
    Expr over = (*shape)->expr ? std::move(*(*shape)->expr) : Expr();
    group.subject = std::move(over);
}

// Counts the uses in the same four clauses that substitute_select_alias rewrites; the two must
// cover the same clauses, or the size limit in parse_select would be checked against a wrong
// number. The result itself is not searched.
std::size_t alias_uses(const SelectStmt& s, const std::string& alias) {
    std::size_t uses = 0;
    if (s.filter) uses += Parser::count_alias_uses(*s.filter, alias);
    for (const SortExpr& item : s.order_by) uses += Parser::count_alias_uses(item.expr, alias);
    if (s.offset) uses += Parser::count_alias_uses(*s.offset, alias);
    if (s.limit) uses += Parser::count_alias_uses(*s.limit, alias);
    return uses;
}

// The alias of a select stands for its result in the later clauses and is not
// kept.
[[gnu::noinline]] void substitute_select_alias(SelectStmt& s, const std::string& alias) {
    // Each clause is moved through the substitution and put back, while s.result is passed unmoved
    // because the next clause needs it too.
    if (s.filter) s.filter = Parser::substitute_alias(std::move(*s.filter), alias, s.result);
    for (SortExpr& item : s.order_by) item.expr = Parser::substitute_alias(std::move(item.expr), alias, s.result);
    if (s.offset) s.offset = Parser::substitute_alias(std::move(*s.offset), alias, s.result);
    if (s.limit) s.limit = Parser::substitute_alias(std::move(*s.limit), alias, s.result);
}

}  // namespace

// Accepts one statement with at most one semicolon behind it; a second semicolon is reported as
// unexpected.
bool Parser::parse_stmt(Stmt& out) {
    if (!parse_stmt_inner(out)) return false;
    if (at(TokenKind::Semicolon)) advance();
    return at(TokenKind::End) || fail_found("unexpected ", " after the end of the query");
}

// Needs at least one statement, so empty input fails. Semicolons separate statements and one may
// end the script, but two in a row fail because a statement must start after the first. Each
// statement is parsed into a placeholder select already placed in `out`, so after a failure the
// last entry may be half filled.
bool Parser::parse_script(std::vector<Stmt>& out) {
    if (!parse_stmt_inner(out.emplace_back(SelectStmt{}))) return false;
    for (;;) {
        if (at(TokenKind::End)) return true;
        if (!at(TokenKind::Semicolon)) return fail_found("unexpected ", " after the end of the query");
        advance();
        if (at(TokenKind::End)) return true;
        if (!parse_stmt_inner(out.emplace_back(SelectStmt{}))) return false;
    }
}

// "analyze" is matched as a word because it is no keyword token. The rule calls itself for what
// follows, so repeated words nest, and each one passes through enter again.
bool Parser::parse_stmt_inner(Stmt& out) {
    Mark m;
    if (!enter(m, kAnalyzeWeight)) return false;
    if (!at_word("analyze")) {
        if (!parse_inner_stmt(out)) return false;
    } else {
        advance();
        if (!parse_stmt_inner(nodes::put_analyze(out))) return false;
    }
    return leave(m);
}

// Chooses the rule from the next token without consuming it; each rule eats its own keyword.
// "analyze" is not accepted here, so it can't open the body of a with or for.
bool Parser::parse_inner_stmt(Stmt& out) {
    Mark m;
    if (!enter(m, kStatementWeight)) return false;
    bool ok;
    switch (peek().token.kind) {
        case TokenKind::Select: ok = parse_select(out); break;
        case TokenKind::Insert: ok = parse_insert(out); break;
        case TokenKind::Update: ok = parse_update(out); break;
        case TokenKind::Delete: ok = parse_delete(out); break;
        case TokenKind::With: ok = parse_with(out); break;
        case TokenKind::For: ok = parse_for(out); break;
        case TokenKind::Group: ok = parse_group(out); break;
        default:
            return fail_found(
                "expected the start of a statement (with, for, select, insert, update, delete, or group), found ");
    }
    return ok && leave(m);
}

// Each clause is optional but the order is fixed. In "limit 5 offset 2" the limit is read and
// "offset" is left for the caller, which then finds a token it doesn't expect. With no clause
// present nothing is consumed and the result is true.
bool Parser::parse_tail(std::optional<Expr>& filter, std::vector<SortExpr>& order_by, std::optional<Expr>& offset,
                        std::optional<Expr>& limit) {
    if (at(TokenKind::Filter)) {
        advance();
        if (!parse_union(filter.emplace())) return false;
    }
    if (at(TokenKind::Order)) {
        advance();
        if (!eat(TokenKind::By) || !parse_sort_list(order_by)) return false;
    }
    if (at(TokenKind::Offset)) {
        advance();
        if (!parse_union(offset.emplace())) return false;
    }
    if (at(TokenKind::Limit)) {
        advance();
        if (!parse_union(limit.emplace())) return false;
    }
    return true;
}

bool Parser::parse_select(Stmt& out) {
    if (!eat(TokenKind::Select)) return false;
    std::string alias;
    const std::size_t alias_at = pos_;
    // Two tokens are needed to tell "select x := ..." from a select whose result merely starts
    // with the name x.
    const bool aliased = at(TokenKind::Ident) && ahead_is(1, TokenKind::Assign);
    if (aliased) {
        // The name is moved out of the token, so the token at alias_at is good only for its line
        // and column from here on.
        alias = std::move(tokens_[pos_].token.text);
        advance();
        advance();
    }
    const std::size_t result_at = pos_;
    SelectStmt& s = nodes::put_select(out);
    // How deep the result reaches: with an alias, every use of it in the later
    // clauses becomes a copy of the result, so they are read as if they sat
    // that much deeper.
    const std::size_t outer_reach = reach_;
    // Restarted at the current depth so that the difference taken after parse_union measures this
    // result alone. With depth_ 5, an outer reach of 9 and a result reaching 8, result_depth is 3,
    // reach_ goes back to 9 and the later clauses are read from depth 8.
    reach_ = depth_;
    if (!parse_union(s.result)) return false;
    const std::size_t result_tokens = pos_ - result_at;
    const std::size_t result_depth = reach_ - depth_;
    if (outer_reach > reach_) reach_ = outer_reach;
    const std::size_t saved_depth = depth_;
    if (aliased) depth_ += result_depth;
    if (!parse_tail(s.filter, s.order_by, s.offset, s.limit)) return false;
    depth_ = saved_depth;
    if (!parse_lock_clause(s.lock)) return false;
    if (aliased) {
        const std::size_t uses = alias_uses(s, alias);
        // Dividing the limit avoids an overflow in result_tokens * uses, and the test for zero
        // keeps the division defined. If the limit were 100, three uses would allow 33 tokens and
        // refuse 34, since 102 is over it. The check comes before the substitution, so no copy is
        // made of a result that is too large.
        if (uses != 0 && result_tokens > kMaxAliasCopyTokens / uses) return alias_too_large(alias_at, alias, uses);
        substitute_select_alias(s, alias);
    }
    return true;
}

// Places the error at the alias, whose name comes as an argument because the token's text has been
// moved away. An error already recorded is kept. Returns false so that the caller can return the
// call directly.
[[gnu::noinline, gnu::cold]] bool Parser::alias_too_large(std::size_t at, const std::string& alias, std::size_t uses) {
    std::string msg = "the alias '";
    msg += alias;
    msg += "' stands for too large an expression to be copied into each of its ";
    msg += std::to_string(uses);
    msg += " uses";
    const SpannedToken& t = tokens_[at];
    if (!error_) error_ = error::VexlSyntaxError{std::move(msg), t.line, t.column};
    return false;
}

// The braces may be absent, which leaves the shape empty. Both parts after "unless conflict" are
// optional and tested separately, so an "else" is read even without an "on".
bool Parser::parse_insert(Stmt& out) {
    if (!eat(TokenKind::Insert)) return false;
    InsertStmt& ins = nodes::put_insert(out);
    if (!parse_object_ref(ins.subject)) return false;
    if (at(TokenKind::LBrace)) {
        advance();
        if (!parse_shape_body(ins.shape) || !eat(TokenKind::RBrace)) return false;
    }
    if (at(TokenKind::Unless)) {
        advance();
        if (!eat(TokenKind::Conflict)) return false;
        UnlessConflict& conflict = ins.unless_conflict.emplace();
        if (at_word("on")) {
            advance();
            if (!parse_union(conflict.on.emplace())) return false;
        }
        if (at(TokenKind::Else)) {
            advance();
            if (!parse_union(conflict.else_.emplace())) return false;
        }
    }
    return true;
}

// The subject and optional filter of an update or delete.
bool Parser::parse_modifying_subject(Expr& subject, std::optional<Expr>& filter) {
    // Filter is the only clause taken here. Whatever follows is left to the caller: parse_update
    // requires "set" next, parse_delete is done.
    if (!parse_union(subject)) return false;
    if (!at(TokenKind::Filter)) return true;
    advance();
    return parse_union(filter.emplace());
}

bool Parser::parse_update(Stmt& out) {
    if (!eat(TokenKind::Update)) return false;
    UpdateStmt& u = nodes::put_update(out);
    if (!parse_modifying_subject(u.subject, u.filter) || !eat(TokenKind::Set) || !eat(TokenKind::LBrace) ||
        !parse_shape_body(u.shape) || !eat(TokenKind::RBrace))
        return false;
    // Must come after the set block has been read, since the rewrite moves the subject, filter and
    // assignments out of the node. u must not be used after this call.
    rewrite_returning(out);
    return true;
}

bool Parser::parse_delete(Stmt& out) {
    if (!eat(TokenKind::Delete)) return false;
    DeleteStmt& d = nodes::put_delete(out);
    if (!parse_modifying_subject(d.subject, d.filter)) return false;
    rewrite_returning(out);
    return true;
}

// "delete User { name } filter F" becomes a select of { name } over the subquery "delete User
// filter F". A subject without a shape gives a plain delete, so the function also works on
// subjects nobody has tested.
Stmt Parser::returning_subject_shape(Expr subject, std::optional<Expr> filter) {
    if (ShapeExpr* shape = returning_shape(subject)) {
        // The target leaves the shape before the elements do. Both live inside the parameter
        // `subject`, which lasts until the return.
        Expr target = std::move(*shape->expr);
        return select_shape_over(Stmt(DeleteStmt{std::move(target), std::move(filter)}), *shape);
    }
    return DeleteStmt{std::move(subject), std::move(filter)};
}

// Two element lists are in play: `assignments` from the set block stay with the update, while the
// elements of the subject's shape move to the select around it.
Stmt Parser::returning_subject_shape(Expr subject, std::optional<Expr> filter,
                                     std::vector<ShapeElement> assignments) {
    if (ShapeExpr* shape = returning_shape(subject)) {
        Expr target = std::move(*shape->expr);
        return select_shape_over(Stmt(UpdateStmt{std::move(target), std::move(filter), std::move(assignments)}),
                                 *shape);
    }
    return UpdateStmt{std::move(subject), std::move(filter), std::move(assignments)};
}

// At least one binding is needed. Without a comma after a binding the list ends, and
// parse_inner_stmt then fails unless a statement starts there.
bool Parser::parse_with(Stmt& out) {
    if (!eat(TokenKind::With)) return false;
    WithStmt& w = nodes::put_with(out);
    for (;;) {
        std::string name;
        if (!eat_ident(name) || !eat(TokenKind::Assign)) return false;
        if (!parse_union(nodes::add_binding(w.aliases, std::move(name)).expr)) return false;
        if (!at(TokenKind::Comma)) break;
        advance();
        // A comma may follow the last binding.
        if (starts_statement(peek().token.kind)) break;
    }
    return parse_inner_stmt(*w.stmt);
}

bool Parser::parse_for(Stmt& out) {
    if (!eat(TokenKind::For)) return false;
    ForStmt& f = nodes::put_for(out);
    if (at(TokenKind::Optional) || at_word("optional")) {
        advance();
        f.optional = true;
    }
    // One level below the set operations, so that "union" introduces the body.
    if (!eat_ident(f.var) || !eat(TokenKind::In) || !parse_if_else(f.iterator)) return false;
    // The word "union" before the body may be left out.
    if (at(TokenKind::Union)) advance();
    if (starts_statement(peek().token.kind)) return parse_inner_stmt(*f.body);
    // A body that doesn't start with a statement keyword is read as the result of a select, which
    // unwrap_body drops again if the expression turns out to be a statement in itself.
    if (!parse_union(nodes::put_select(*f.body).result)) return false;
    unwrap_body(*f.body);
    return true;
}

bool Parser::parse_group(Stmt& out) {
    if (!eat(TokenKind::Group)) return false;
    GroupStmt& g = nodes::put_group(out);
    // The subject and the "by" keys are read at the postfix level, so a binary operator is not
    // taken into them.
    if (!parse_postfix(g.subject)) return false;
    split_group_shape(g);
    if (at(TokenKind::Using)) {
        advance();
        for (;;) {
            std::string name;
            if (!eat_ident(name) || !eat(TokenKind::Assign)) return false;
            // Unlike in parse_with, a comma here must be followed by another binding.
            if (!parse_if_else(nodes::add_named(g.using_, std::move(name)))) return false;
            if (!at(TokenKind::Comma)) break;
            advance();
        }
    }
    // "by" with at least one key is required, even when "using" is absent.
    if (!eat(TokenKind::By)) return false;
    for (;;) {
        if (!parse_postfix(nodes::add(g.by))) return false;
        if (!at(TokenKind::Comma)) break;
        advance();
    }
    return parse_tail(g.filter, g.order_by, g.offset, g.limit);
}

bool Parser::parse_pointer_expr(Expr& out) {
    switch (peek().token.kind) {
        case TokenKind::Select:
        case TokenKind::Insert:
        case TokenKind::Update:
        case TokenKind::Delete:
        case TokenKind::With:
        case TokenKind::For: return parse_inner_stmt(nodes::put_sub_query(out));
        default: break;
    }
    if (!parse_union(out)) return false;
    const TokenKind k = peek().token.kind;
    // A clause keyword after a bare expression turns it into a select, so "x filter y" reads like
    // "select x filter y". With none of the four the expression stays unwrapped.
    if (k != TokenKind::Filter && k != TokenKind::Order && k != TokenKind::Offset && k != TokenKind::Limit) return true;
    SelectStmt& s = nodes::wrap_select(out);
    return parse_tail(s.filter, s.order_by, s.offset, s.limit);
}

}  // namespace zorva::parse
