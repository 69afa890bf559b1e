// Statements: the single-statement and script loops, the eight statement kinds,
// the pointer-expression rule and the rewrite of shaped delete and update
// subjects.
#include <algorithm>
#include <utility>

#include "core/parse/parser.hpp"
#include "core/parse/parser_level.hpp"

namespace zorva::parse {

namespace {

bool starts_statement(TokenKind k) noexcept {
    switch (k) {
        case TokenKind::Select:
        case TokenKind::Insert:
        case TokenKind::Update:
        case TokenKind::Delete:
        case TokenKind::With:
        case TokenKind::For:
        case TokenKind::Group: return true;
        default: return false;
    }
}

Stmt select_of(Expr result) {
    return SelectStmt{std::move(result), std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

ParseResult<Stmt> Parser::parse_stmt() {
    auto stmt = parse_stmt_inner();
    if (!stmt) return stmt;
    if (at(TokenKind::Semicolon)) advance();
    if (at(TokenKind::End)) return stmt;
    std::string msg = "unexpected ";
    peek().token.append_display(msg);
    msg += " after the end of the query";
    return fail(std::move(msg));
}

ParseResult<std::vector<Stmt>> Parser::parse_script() {
    std::vector<Stmt> stmts;
    auto first = parse_stmt_inner();
    if (!first) return std::unexpected(std::move(first.error()));
    stmts.push_back(std::move(*first));
    for (;;) {
        if (at(TokenKind::End)) return stmts;
        if (!at(TokenKind::Semicolon)) {
            std::string msg = "unexpected ";
            peek().token.append_display(msg);
            msg += " after the end of the query";
            return fail(std::move(msg));
        }
        advance();
        if (at(TokenKind::End)) return stmts;
        auto next = parse_stmt_inner();
        if (!next) return std::unexpected(std::move(next.error()));
        stmts.push_back(std::move(*next));
    }
}

ParseResult<Stmt> Parser::parse_stmt_inner() {
    Level level(*this);
    if (level.too_deep()) return too_deep();
    if (!at_word("analyze")) return parse_inner_stmt();
    advance();
    auto inner = parse_stmt_inner();
    if (!inner) return inner;
    return Stmt(Stmt::Analyze{std::move(*inner)});
}

ParseResult<Stmt> Parser::parse_inner_stmt() {
    Level level(*this);
    if (level.too_deep()) return too_deep();
    switch (peek().token.kind) {
        case TokenKind::Select: return parse_select();
        case TokenKind::Insert: return parse_insert();
        case TokenKind::Update: return parse_update();
        case TokenKind::Delete: return parse_delete();
        case TokenKind::With: return parse_with();
        case TokenKind::For: return parse_for();
        case TokenKind::Group: return parse_group();
        default: break;
    }
    std::string msg = "expected the start of a statement (with, for, select, insert, update, delete, or group), found ";
    peek().token.append_display(msg);
    return fail(std::move(msg));
}

ParseResult<void> Parser::parse_tail(Tail& tail) {
    if (at(TokenKind::Filter)) {
        advance();
        auto e = parse_union();
        if (!e) return std::unexpected(std::move(e.error()));
        tail.filter = std::move(*e);
    }
    if (at(TokenKind::Order)) {
        advance();
        if (auto r = eat(TokenKind::By); !r) return r;
        auto list = parse_sort_list();
        if (!list) return std::unexpected(std::move(list.error()));
        tail.order_by = std::move(*list);
    }
    if (at(TokenKind::Offset)) {
        advance();
        auto e = parse_union();
        if (!e) return std::unexpected(std::move(e.error()));
        tail.offset = std::move(*e);
    }
    if (at(TokenKind::Limit)) {
        advance();
        auto e = parse_union();
        if (!e) return std::unexpected(std::move(e.error()));
        tail.limit = std::move(*e);
    }
    return {};
}

ParseResult<Stmt> Parser::parse_select() {
    if (auto r = eat(TokenKind::Select); !r) return std::unexpected(std::move(r.error()));
    std::optional<std::string> alias;
    if (at(TokenKind::Ident) && ahead_is(1, TokenKind::Assign)) {
        alias = std::move(tokens_[pos_].token.text);
        advance();
        advance();
    }
    const std::size_t outer_reach = reach_;
    reach_ = depth_;
    auto result = parse_union();
    const std::size_t result_depth = reach_ - depth_;
    reach_ = std::max(reach_, outer_reach);
    if (!result) return std::unexpected(std::move(result.error()));
    Tail tail;
    {
        // Every use of the alias in the clauses becomes a copy of the result, so
        // they are read as if they sat as deep as the result reaches.
        const std::size_t saved_depth = depth_;
        if (alias) depth_ += result_depth;
        auto r = parse_tail(tail);
        depth_ = saved_depth;
        if (!r) return std::unexpected(std::move(r.error()));
    }
    auto lock = parse_lock_clause();
    if (!lock) return std::unexpected(std::move(lock.error()));
    if (alias) {
        // The alias stands for the result in the later clauses; it is not kept.
        if (tail.filter) tail.filter = substitute_alias(std::move(*tail.filter), *alias, *result);
        for (SortExpr& s : tail.order_by) s.expr = substitute_alias(std::move(s.expr), *alias, *result);
        if (tail.offset) tail.offset = substitute_alias(std::move(*tail.offset), *alias, *result);
        if (tail.limit) tail.limit = substitute_alias(std::move(*tail.limit), *alias, *result);
    }
    return Stmt(SelectStmt{std::move(*result), std::move(tail.filter), std::move(tail.order_by),
                           std::move(tail.offset), std::move(tail.limit), std::move(*lock)});
}

ParseResult<Stmt> Parser::parse_insert() {
    if (auto r = eat(TokenKind::Insert); !r) return std::unexpected(std::move(r.error()));
    auto subject = parse_object_ref();
    if (!subject) return std::unexpected(std::move(subject.error()));
    InsertStmt insert{std::move(*subject), {}, std::nullopt};
    if (at(TokenKind::LBrace)) {
        advance();
        auto shape = parse_shape_body();
        if (!shape) return std::unexpected(std::move(shape.error()));
        insert.shape = std::move(*shape);
        if (auto r = eat(TokenKind::RBrace); !r) return std::unexpected(std::move(r.error()));
    }
    if (at(TokenKind::Unless)) {
        advance();
        if (auto r = eat(TokenKind::Conflict); !r) return std::unexpected(std::move(r.error()));
        UnlessConflict conflict;
        if (at_word("on")) {
            advance();
            auto on = parse_union();
            if (!on) return std::unexpected(std::move(on.error()));
            conflict.on = std::move(*on);
        }
        if (at(TokenKind::Else)) {
            advance();
            auto otherwise = parse_union();
            if (!otherwise) return std::unexpected(std::move(otherwise.error()));
            conflict.else_ = std::move(*otherwise);
        }
        insert.unless_conflict = std::move(conflict);
    }
    return Stmt(std::move(insert));
}

ParseResult<Stmt> Parser::parse_update() {
    if (auto r = eat(TokenKind::Update); !r) return std::unexpected(std::move(r.error()));
    auto subject = parse_union();
    if (!subject) return std::unexpected(std::move(subject.error()));
    std::optional<Expr> filter;
    if (at(TokenKind::Filter)) {
        advance();
        auto e = parse_union();
        if (!e) return std::unexpected(std::move(e.error()));
        filter = std::move(*e);
    }
    if (auto r = eat(TokenKind::Set); !r) return std::unexpected(std::move(r.error()));
    if (auto r = eat(TokenKind::LBrace); !r) return std::unexpected(std::move(r.error()));
    auto assignments = parse_shape_body();
    if (!assignments) return std::unexpected(std::move(assignments.error()));
    if (auto r = eat(TokenKind::RBrace); !r) return std::unexpected(std::move(r.error()));
    return returning_subject_shape(std::move(*subject), std::move(filter), std::move(*assignments));
}

ParseResult<Stmt> Parser::parse_delete() {
    if (auto r = eat(TokenKind::Delete); !r) return std::unexpected(std::move(r.error()));
    auto subject = parse_union();
    if (!subject) return std::unexpected(std::move(subject.error()));
    std::optional<Expr> filter;
    if (at(TokenKind::Filter)) {
        advance();
        auto e = parse_union();
        if (!e) return std::unexpected(std::move(e.error()));
        filter = std::move(*e);
    }
    return returning_subject_shape(std::move(*subject), std::move(filter));
}

namespace {

// The shape written on a delete or update subject ("delete User { name } ..."),
// or null when the subject carries none.
ShapeExpr* returning_shape(Expr& subject) {
    auto* shape = subject.get_if<Box<ShapeExpr>>();
    if (shape == nullptr || !(*shape)->expr) return nullptr;
    return shape->get();
}

Stmt select_shape_over(Stmt inner, ShapeExpr& shape) {
    Expr result(ShapeExpr{Expr(Expr::SubQuery{std::move(inner)}), std::move(shape.elements), shape.marker_offset});
    return select_of(std::move(result));
}

}  // namespace

Stmt Parser::returning_subject_shape(Expr subject, std::optional<Expr> filter) {
    if (ShapeExpr* shape = returning_shape(subject)) {
        Expr target = std::move(*shape->expr);
        return select_shape_over(Stmt(DeleteStmt{std::move(target), std::move(filter)}), *shape);
    }
    return DeleteStmt{std::move(subject), std::move(filter)};
}

Stmt Parser::returning_subject_shape(Expr subject, std::optional<Expr> filter,
                                     std::vector<ShapeElement> assignments) {
    if (ShapeExpr* shape = returning_shape(subject)) {
        Expr target = std::move(*shape->expr);
        return select_shape_over(Stmt(UpdateStmt{std::move(target), std::move(filter), std::move(assignments)}),
                                 *shape);
    }
    return UpdateStmt{std::move(subject), std::move(filter), std::move(assignments)};
}

ParseResult<Stmt> Parser::parse_with() {
    if (auto r = eat(TokenKind::With); !r) return std::unexpected(std::move(r.error()));
    std::vector<CteDef> aliases;
    for (;;) {
        auto name = eat_ident();
        if (!name) return std::unexpected(std::move(name.error()));
        if (auto r = eat(TokenKind::Assign); !r) return std::unexpected(std::move(r.error()));
        auto e = parse_union();
        if (!e) return std::unexpected(std::move(e.error()));
        aliases.push_back(CteDef{std::move(*name), std::move(*e)});
        if (!at(TokenKind::Comma)) break;
        advance();
        if (starts_statement(peek().token.kind)) break;
    }
    auto stmt = parse_inner_stmt();
    if (!stmt) return stmt;
    return Stmt(WithStmt{std::move(aliases), std::move(*stmt)});
}

ParseResult<Stmt> Parser::parse_for() {
    if (auto r = eat(TokenKind::For); !r) return std::unexpected(std::move(r.error()));
    bool optional = false;
    if (at(TokenKind::Optional) || at_word("optional")) {
        advance();
        optional = true;
    }
    auto var = eat_ident();
    if (!var) return std::unexpected(std::move(var.error()));
    if (auto r = eat(TokenKind::In); !r) return std::unexpected(std::move(r.error()));
    // One level below the set operations, so that "union" introduces the body.
    auto iterator = parse_if_else();
    if (!iterator) return std::unexpected(std::move(iterator.error()));
    if (at(TokenKind::Union)) advance();
    std::optional<Stmt> body;
    if (starts_statement(peek().token.kind)) {
        auto stmt = parse_inner_stmt();
        if (!stmt) return stmt;
        body = std::move(*stmt);
    } else {
        auto e = parse_union();
        if (!e) return std::unexpected(std::move(e.error()));
        if (auto* sub = e->get_if<Expr::SubQuery>()) {
            Stmt inner = std::move(*sub->stmt);
            body = std::move(inner);
        } else {
            body = select_of(std::move(*e));
        }
    }
    return Stmt(ForStmt{std::move(*var), optional, std::move(*iterator), std::move(*body)});
}

ParseResult<Stmt> Parser::parse_group() {
    if (auto r = eat(TokenKind::Group); !r) return std::unexpected(std::move(r.error()));
    auto subject = parse_postfix();
    if (!subject) return std::unexpected(std::move(subject.error()));
    GroupStmt group;
    if (auto* shape = subject->get_if<Box<ShapeExpr>>()) {
        // The shape is split off; a free object groups over an empty path.
        Expr over = (*shape)->expr ? std::move(*(*shape)->expr) : Expr();
        group.shape = std::move((*shape)->elements);
        group.subject = std::move(over);
    } else {
        group.subject = std::move(*subject);
    }
    if (at(TokenKind::Using)) {
        advance();
        for (;;) {
            auto name = eat_ident();
            if (!name) return std::unexpected(std::move(name.error()));
            if (auto r = eat(TokenKind::Assign); !r) return std::unexpected(std::move(r.error()));
            auto e = parse_if_else();
            if (!e) return std::unexpected(std::move(e.error()));
            group.using_.emplace_back(std::move(*name), std::move(*e));
            if (!at(TokenKind::Comma)) break;
            advance();
        }
    }
    if (auto r = eat(TokenKind::By); !r) return std::unexpected(std::move(r.error()));
    for (;;) {
        auto key = parse_postfix();
        if (!key) return std::unexpected(std::move(key.error()));
        group.by.push_back(std::move(*key));
        if (!at(TokenKind::Comma)) break;
        advance();
    }
    Tail tail;
    if (auto r = parse_tail(tail); !r) return std::unexpected(std::move(r.error()));
    group.filter = std::move(tail.filter);
    group.order_by = std::move(tail.order_by);
    group.offset = std::move(tail.offset);
    group.limit = std::move(tail.limit);
    return Stmt(std::move(group));
}

ParseResult<Expr> Parser::parse_pointer_expr() {
    switch (peek().token.kind) {
        case TokenKind::Select:
        case TokenKind::Insert:
        case TokenKind::Update:
        case TokenKind::Delete:
        case TokenKind::With:
        case TokenKind::For: {
            auto stmt = parse_inner_stmt();
            if (!stmt) return std::unexpected(std::move(stmt.error()));
            return Expr(Expr::SubQuery{std::move(*stmt)});
        }
        default: break;
    }
    auto e = parse_union();
    if (!e) return e;
    const TokenKind k = peek().token.kind;
    if (k != TokenKind::Filter && k != TokenKind::Order && k != TokenKind::Offset && k != TokenKind::Limit) return e;
    Tail tail;
    if (auto r = parse_tail(tail); !r) return std::unexpected(std::move(r.error()));
    return Expr(Expr::SubQuery{Stmt(SelectStmt{std::move(*e), std::move(tail.filter), std::move(tail.order_by),
                                               std::move(tail.offset), std::move(tail.limit), std::nullopt})});
}

}  // namespace zorva::parse
