// Primary and postfix expressions, names and calls, type expressions and object
// references.
#include <string>
#include <utility>

#include "core/parse/parser.hpp"
#include "core/parse/parser_level.hpp"

namespace zorva::parse {

namespace {

// Keywords that a name expression may start with; the others mean something of
// their own at the start of an expression.
bool keyword_starts_name(TokenKind k) noexcept {
    switch (k) {
        case TokenKind::Filter:
        case TokenKind::Order:
        case TokenKind::By:
        case TokenKind::Asc:
        case TokenKind::Desc:
        case TokenKind::First:
        case TokenKind::Last:
        case TokenKind::Limit:
        case TokenKind::Offset:
        case TokenKind::In:
        case TokenKind::Union:
        case TokenKind::Except:
        case TokenKind::Intersect:
        case TokenKind::And:
        case TokenKind::Or:
        case TokenKind::Then:
        case TokenKind::Else:
        case TokenKind::Like:
        case TokenKind::Ilike:
        case TokenKind::Set:
        case TokenKind::Is:
        case TokenKind::Optional:
        case TokenKind::Required:
        case TokenKind::Unless:
        case TokenKind::Conflict:
        case TokenKind::Using: return true;
        default: return false;
    }
}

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

Expr relative_step(PathStep::Node step) {
    Path p;
    p.steps.push_back(PathStep{std::move(step)});
    p.partial = true;
    return p;
}

std::string too_many_segments(const std::string& module, const std::string& name) {
    std::string msg = "'";
    msg += module;
    msg += "::";
    msg += name;
    msg += "::...' has too many '::' segments; Vexl module names are a single segment";
    return msg;
}

}  // namespace

ParseResult<Expr> Parser::parse_postfix() {
    Level level(*this);
    if (level.too_deep()) return too_deep();
    // Shapes anywhere in the chain are marked with the start of the whole chain.
    const std::size_t start = peek().offset;
    auto expr = parse_primary();
    if (!expr) return expr;
    for (;;) {
        const TokenKind k = peek().token.kind;
        if (k != TokenKind::LBrace && k != TokenKind::LBracket && k != TokenKind::Dot && k != TokenKind::At)
            return expr;
        // A step appended to a path lengthens it; every other form puts a new
        // node over the expression so far.
        const bool wraps = !expr->is<Path>() || k == TokenKind::LBrace ||
                           (k == TokenKind::LBracket && !ahead_is(1, TokenKind::Is)) ||
                           (k == TokenKind::Dot && ahead_is(1, TokenKind::Int));
        if (wraps && !level.deepen()) return too_deep();
        advance();
        switch (k) {
            case TokenKind::LBrace: {
                auto elements = parse_shape_body();
                if (!elements) return std::unexpected(std::move(elements.error()));
                if (auto r = eat(TokenKind::RBrace); !r) return std::unexpected(std::move(r.error()));
                *expr = Expr(ShapeExpr{std::move(*expr), std::move(*elements), start});
                break;
            }
            case TokenKind::LBracket: {
                if (at(TokenKind::Is)) {
                    advance();
                    auto type = parse_object_ref();
                    if (!type) return std::unexpected(std::move(type.error()));
                    if (auto r = eat(TokenKind::RBracket); !r) return std::unexpected(std::move(r.error()));
                    *expr = extend_path(std::move(*expr), PathStep{PathStep::TypeIntersection{std::move(*type)}});
                    break;
                }
                std::optional<Expr> lower;
                if (!at(TokenKind::Colon)) {
                    auto e = parse_union();
                    if (!e) return e;
                    lower = std::move(*e);
                }
                if (!at(TokenKind::Colon)) {
                    if (auto r = eat(TokenKind::RBracket); !r) return std::unexpected(std::move(r.error()));
                    *expr = Expr(Expr::Index{std::move(*expr), std::move(*lower)});
                    break;
                }
                advance();
                std::optional<Box<Expr>> upper;
                if (!at(TokenKind::RBracket)) {
                    auto e = parse_union();
                    if (!e) return e;
                    upper.emplace(std::move(*e));
                }
                if (auto r = eat(TokenKind::RBracket); !r) return std::unexpected(std::move(r.error()));
                std::optional<Box<Expr>> lower_box;
                if (lower) lower_box.emplace(std::move(*lower));
                *expr = Expr(Expr::Slice{std::move(*expr), std::move(lower_box), std::move(upper)});
                break;
            }
            case TokenKind::Dot: {
                if (at(TokenKind::Lt)) {
                    advance();
                    auto name = eat_ident();
                    if (!name) return std::unexpected(std::move(name.error()));
                    *expr = extend_path(std::move(*expr), PathStep{PathStep::Backlink{std::move(*name)}});
                    break;
                }
                if (at(TokenKind::Int)) {
                    const auto index = static_cast<std::uint64_t>(peek().token.int_value);
                    advance();
                    *expr = Expr(Expr::TupleIndex{std::move(*expr), index});
                    break;
                }
                auto name = eat_ident();
                if (!name) return std::unexpected(std::move(name.error()));
                if (auto* path = expr->get_if<Path>())
                    path->steps.push_back(PathStep{PathStep::Name{std::move(*name)}});
                else
                    *expr = Expr(Expr::FieldAccess{std::move(*expr), std::move(*name)});
                break;
            }
            default: {  // "@"
                auto name = eat_ident();
                if (!name) return std::unexpected(std::move(name.error()));
                *expr = extend_path(std::move(*expr), PathStep{PathStep::LinkProp{std::move(*name)}});
                break;
            }
        }
    }
}

ParseResult<Expr> Parser::parse_primary() {
    SpannedToken& t = tokens_[pos_];
    const TokenKind k = t.token.kind;
    switch (k) {
        case TokenKind::True:
        case TokenKind::False:
            advance();
            return Expr(Literal{k == TokenKind::True});
        case TokenKind::Int: {
            const std::int64_t v = t.token.int_value;
            advance();
            return Expr(Literal{v});
        }
        case TokenKind::Float: {
            const double v = t.token.float_value;
            advance();
            return Expr(Literal{v});
        }
        case TokenKind::Str: {
            std::string s = std::move(t.token.text);
            advance();
            return Expr(Literal{std::move(s)});
        }
        case TokenKind::Decimal: {
            std::string digits = std::move(t.token.text);
            advance();
            return Expr(TypeCast{Expr(Literal{std::move(digits)}), TypeExpr{TypeExpr::Named{"std", "decimal"}}});
        }
        case TokenKind::Ident: {
            std::string name = std::move(t.token.text);
            advance();
            return parse_name_expr(std::move(name));
        }
        case TokenKind::Detached: {
            advance();
            auto inner = parse_union();
            if (!inner) return inner;
            return Expr(Expr::Detached{std::move(*inner)});
        }
        case TokenKind::Dot: {
            advance();
            const bool backlink = at(TokenKind::Lt);
            if (backlink) advance();
            auto name = eat_ident();
            if (!name) return std::unexpected(std::move(name.error()));
            if (backlink) return relative_step(PathStep::Backlink{std::move(*name)});
            return relative_step(PathStep::Name{std::move(*name)});
        }
        case TokenKind::At: {
            advance();
            auto name = eat_ident();
            if (!name) return std::unexpected(std::move(name.error()));
            return relative_step(PathStep::LinkProp{std::move(*name)});
        }
        case TokenKind::Dollar: {
            advance();
            if (at(TokenKind::Int)) {
                // "$007" is the parameter "7".
                std::string name = std::to_string(peek().token.int_value);
                advance();
                return Expr(Expr::Parameter{std::move(name)});
            }
            auto name = eat_ident();
            if (!name) return std::unexpected(std::move(name.error()));
            return Expr(Expr::Parameter{std::move(*name)});
        }
        case TokenKind::LBracket: {
            advance();
            if (at(TokenKind::Is)) {
                advance();
                auto type = parse_object_ref();
                if (!type) return std::unexpected(std::move(type.error()));
                if (auto r = eat(TokenKind::RBracket); !r) return std::unexpected(std::move(r.error()));
                return relative_step(PathStep::TypeIntersection{std::move(*type)});
            }
            Expr::Array array;
            if (at(TokenKind::RBracket)) {
                advance();
                return Expr(std::move(array));
            }
            for (;;) {
                auto e = parse_union();
                if (!e) return e;
                array.elements.push_back(std::move(*e));
                if (!at(TokenKind::Comma)) break;
                advance();
                if (at(TokenKind::RBracket)) break;
            }
            if (auto r = eat(TokenKind::RBracket); !r) return std::unexpected(std::move(r.error()));
            return Expr(std::move(array));
        }
        case TokenKind::LBrace: return parse_braces();
        case TokenKind::LParen: return parse_parens();
        default: break;
    }
    if (keyword_starts_name(k)) {
        std::string name = *keyword_as_ident();
        advance();
        return parse_name_expr(std::move(name));
    }
    if (starts_statement(k)) {
        auto stmt = parse_inner_stmt();
        if (!stmt) return std::unexpected(std::move(stmt.error()));
        return Expr(Expr::SubQuery{std::move(*stmt)});
    }
    std::string msg = "expected an expression, found ";
    t.token.append_display(msg);
    return fail(std::move(msg));
}

// After "{": an empty set, a free object, or a set literal.
ParseResult<Expr> Parser::parse_braces() {
    advance();
    if (at(TokenKind::RBrace)) {
        advance();
        return Expr(Expr::Set{});
    }
    const TokenKind k = peek().token.kind;
    const bool free_object =
        ((k == TokenKind::Ident || unreserved_keyword_as_ident()) && ahead_is(1, TokenKind::Assign)) ||
        (k == TokenKind::Dot && ahead_is(1, TokenKind::Ident) && ahead_is(2, TokenKind::Assign));
    if (free_object) {
        auto elements = parse_shape_body();
        if (!elements) return std::unexpected(std::move(elements.error()));
        if (auto r = eat(TokenKind::RBrace); !r) return std::unexpected(std::move(r.error()));
        return Expr(ShapeExpr{std::nullopt, std::move(*elements), std::nullopt});
    }
    Expr::Set set;
    for (;;) {
        auto e = parse_union();
        if (!e) return e;
        set.elements.push_back(std::move(*e));
        if (!at(TokenKind::Comma)) break;
        advance();
        if (at(TokenKind::RBrace)) break;
    }
    if (auto r = eat(TokenKind::RBrace); !r) return std::unexpected(std::move(r.error()));
    return Expr(std::move(set));
}

// At "(": a parenthesised statement, a tuple, a named tuple, or an expression in
// parentheses (which add no node).
ParseResult<Expr> Parser::parse_parens() {
    switch (peek_ahead(1).token.kind) {
        case TokenKind::Select:
        case TokenKind::Insert:
        case TokenKind::Update:
        case TokenKind::Delete:
        case TokenKind::With:
        case TokenKind::For: {
            advance();
            auto stmt = parse_inner_stmt();
            if (!stmt) return std::unexpected(std::move(stmt.error()));
            if (auto r = eat(TokenKind::RParen); !r) return std::unexpected(std::move(r.error()));
            return Expr(Expr::SubQuery{std::move(*stmt)});
        }
        case TokenKind::RParen:
            advance();
            advance();
            return Expr(Expr::Tuple{});
        default: break;
    }
    advance();
    auto first = parse_union();
    if (!first) return first;
    if (at(TokenKind::Comma)) {
        Expr::Tuple tuple;
        tuple.elements.push_back(std::move(*first));
        while (at(TokenKind::Comma)) {
            advance();
            if (at(TokenKind::RParen)) break;
            auto e = parse_union();
            if (!e) return e;
            tuple.elements.push_back(std::move(*e));
        }
        if (auto r = eat(TokenKind::RParen); !r) return std::unexpected(std::move(r.error()));
        return Expr(std::move(tuple));
    }
    const Path* plain = first->get_if<Path>();
    if (at(TokenKind::Assign) && plain != nullptr && !plain->partial && plain->steps.size() == 1 &&
        std::holds_alternative<PathStep::Name>(plain->steps[0].node)) {
        std::string first_name = std::move(std::get<PathStep::Name>(first->get_if<Path>()->steps[0].node).name);
        advance();
        auto value = parse_union();
        if (!value) return value;
        Expr::NamedTuple tuple;
        tuple.elements.emplace_back(std::move(first_name), std::move(*value));
        while (at(TokenKind::Comma)) {
            advance();
            if (at(TokenKind::RParen)) break;
            auto name = eat_ident();
            if (!name) return std::unexpected(std::move(name.error()));
            if (auto r = eat(TokenKind::Assign); !r) return std::unexpected(std::move(r.error()));
            auto v = parse_union();
            if (!v) return v;
            tuple.elements.emplace_back(std::move(*name), std::move(*v));
        }
        if (auto r = eat(TokenKind::RParen); !r) return std::unexpected(std::move(r.error()));
        return Expr(std::move(tuple));
    }
    if (auto r = eat(TokenKind::RParen); !r) return std::unexpected(std::move(r.error()));
    return first;
}

ParseResult<Expr> Parser::parse_name_expr(std::string name) {
    if (name == "global") {
        // Without an identifier after it, "global" is a plain name and nothing
        // more is read: "global(1)" is the path "global" before an unread "(".
        if (!at(TokenKind::Ident)) return Expr(Path::absolute(std::move(name)));
        std::string global = std::move(tokens_[pos_].token.text);
        advance();
        if (at(TokenKind::DoubleColon)) {
            advance();
            auto member = eat_ident();
            if (!member) return std::unexpected(std::move(member.error()));
            global += "::";
            global += *member;
        }
        return Expr(Expr::Global{std::move(global)});
    }
    if (at(TokenKind::LParen)) return parse_func_call_args(std::nullopt, std::move(name));
    if (!at(TokenKind::DoubleColon)) return Expr(Path::absolute(std::move(name)));
    advance();
    auto second = eat_ident();
    if (!second) return std::unexpected(std::move(second.error()));
    std::string module = std::move(name);
    std::string member = std::move(*second);
    if (module == "std" && at(TokenKind::DoubleColon)) {
        // "std::math::abs" names the module "math".
        advance();
        auto third = eat_ident();
        if (!third) return std::unexpected(std::move(third.error()));
        module = std::move(member);
        member = std::move(*third);
    }
    if (at(TokenKind::LParen)) return parse_func_call_args(std::move(module), std::move(member));
    if (at(TokenKind::DoubleColon)) return fail(too_many_segments(module, member));
    module += "::";
    module += member;
    return Expr(Path::absolute(std::move(module)));
}

ParseResult<Expr> Parser::parse_func_call_args(std::optional<std::string> module, std::string name) {
    if (auto r = eat(TokenKind::LParen); !r) return std::unexpected(std::move(r.error()));
    FunctionCall call{std::move(module), std::move(name), {}, {}};
    while (!at(TokenKind::RParen)) {
        if (at(TokenKind::Ident) && ahead_is(1, TokenKind::Assign)) {
            std::string key = std::move(tokens_[pos_].token.text);
            advance();
            advance();
            auto value = parse_union();
            if (!value) return value;
            call.kwargs.emplace_back(std::move(key), std::move(*value));
        } else {
            auto value = parse_union();
            if (!value) return value;
            std::optional<Expr> filter;
            std::vector<SortExpr> order_by;
            if (at(TokenKind::Filter)) {
                advance();
                auto cond = parse_union();
                if (!cond) return cond;
                filter = std::move(*cond);
            }
            if (at(TokenKind::Order)) {
                advance();
                if (auto r = eat(TokenKind::By); !r) return std::unexpected(std::move(r.error()));
                auto list = parse_sort_list();
                if (!list) return std::unexpected(std::move(list.error()));
                order_by = std::move(*list);
            }
            if (filter || !order_by.empty()) {
                // "count(x filter x > 1)" passes the filtered set as one argument.
                call.args.emplace_back(Expr::SubQuery{Stmt(SelectStmt{std::move(*value), std::move(filter),
                                                                      std::move(order_by), std::nullopt,
                                                                      std::nullopt, std::nullopt})});
            } else {
                call.args.push_back(std::move(*value));
            }
        }
        if (!at(TokenKind::Comma)) break;
        advance();
    }
    if (auto r = eat(TokenKind::RParen); !r) return std::unexpected(std::move(r.error()));
    return Expr(std::move(call));
}

ParseResult<TypeExpr> Parser::parse_type_expr() {
    Level level(*this);
    if (level.too_deep()) return too_deep();
    const Token& t = peek().token;
    if (t.kind == TokenKind::Ident && t.text == "tuple" && ahead_is(1, TokenKind::Lt)) {
        advance();
        advance();
        TypeExpr::Tuple tuple;
        std::size_t named = 0;
        for (;;) {
            std::optional<std::string> name;
            if (at(TokenKind::Ident) && ahead_is(1, TokenKind::Colon)) {
                name = std::move(tokens_[pos_].token.text);
                advance();
                advance();
                ++named;
            }
            auto ty = parse_type_expr();
            if (!ty) return ty;
            tuple.elements.push_back(TupleTypeElement{std::move(name), std::move(*ty)});
            if (!at(TokenKind::Comma)) break;
            advance();
        }
        if (named != 0 && named != tuple.elements.size())
            return fail("tuple elements must be all named or all unnamed, not mixed");
        if (auto r = eat(TokenKind::Gt); !r) return std::unexpected(std::move(r.error()));
        return TypeExpr{std::move(tuple)};
    }
    if (t.kind == TokenKind::Ident && t.text == "array" && ahead_is(1, TokenKind::Lt)) {
        advance();
        advance();
        auto element = parse_type_expr();
        if (!element) return element;
        if (std::holds_alternative<TypeExpr::Array>(element->node))
            return fail("nested arrays are not supported; arrays must be one-dimensional");
        if (auto r = eat(TokenKind::Gt); !r) return std::unexpected(std::move(r.error()));
        return TypeExpr{TypeExpr::Array{std::move(*element)}};
    }
    auto first = eat_ident();
    if (!first) return std::unexpected(std::move(first.error()));
    if (!at(TokenKind::DoubleColon)) return TypeExpr{TypeExpr::Named{std::nullopt, std::move(*first)}};
    advance();
    auto second = eat_ident();
    if (!second) return std::unexpected(std::move(second.error()));
    std::string module = std::move(*first);
    std::string name = std::move(*second);
    if (module == "std" && at(TokenKind::DoubleColon)) {
        advance();
        auto third = eat_ident();
        if (!third) return std::unexpected(std::move(third.error()));
        module = std::move(name);
        name = std::move(*third);
    }
    if (at(TokenKind::DoubleColon)) return fail(too_many_segments(module, name));
    return TypeExpr{TypeExpr::Named{std::move(module), std::move(name)}};
}

ParseResult<ObjectRef> Parser::parse_object_ref() {
    auto first = eat_ident();
    if (!first) return std::unexpected(std::move(first.error()));
    if (!at(TokenKind::DoubleColon)) return ObjectRef{std::nullopt, std::move(*first)};
    advance();
    auto second = eat_ident();
    if (!second) return std::unexpected(std::move(second.error()));
    return ObjectRef{std::move(*first), std::move(*second)};
}

Expr Parser::extend_path(Expr expr, PathStep step) {
    if (auto* path = expr.get_if<Path>()) {
        path->steps.push_back(std::move(step));
        return expr;
    }
    return Expr::PathStepOn{std::move(expr), std::move(step)};
}

}  // namespace zorva::parse
