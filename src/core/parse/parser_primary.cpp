// Primary and postfix expressions, names and calls, type expressions and object
// references.
#include <string>
#include <utility>

#include "core/parse/parser.hpp"
#include "core/parse/parser_nodes.hpp"
#include "core/schema/qualified_name.hpp"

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

}  // namespace

bool Parser::parse_postfix(Expr& out) {
    Mark m;
    if (!enter(m)) return false;
    // Shapes anywhere in the chain are marked with the start of the whole chain.
    const std::uint64_t start = peek().offset;
    if (!parse_primary(out)) return false;
    for (;;) {
        const TokenKind k = peek().token.kind;
        if (k == TokenKind::LBrace) {
            if (!deepen()) return false;
            advance();
            if (!parse_shape_body(nodes::wrap_shape(out, start).elements) || !eat(TokenKind::RBrace)) return false;
        } else if (k == TokenKind::LBracket || k == TokenKind::Dot || k == TokenKind::At) {
            if (!parse_postfix_step(out)) return false;
        } else {
            return leave(m);
        }
    }
}

// One of "[is T]", "[...]", ".<name", ".0", ".name", "@name" after an expression.
bool Parser::parse_postfix_step(Expr& out) {
    const TokenKind k = peek().token.kind;
    const TokenKind next = peek_ahead(1).token.kind;
    // A step appended to a path lengthens it; every other form puts a new node
    // over the expression so far.
    const bool wraps = !out.is<Path>() || (k == TokenKind::LBracket && next != TokenKind::Is) ||
                       (k == TokenKind::Dot && next == TokenKind::Int);
    if (wraps && !deepen()) return false;
    advance();
    if (k == TokenKind::LBracket) {
        if (next != TokenKind::Is) return parse_subscript(out);
        advance();
        return parse_object_ref(nodes::add_type_step(out)) && eat(TokenKind::RBracket);
    }
    if (k == TokenKind::Dot && next == TokenKind::Int) {
        const auto index = static_cast<std::uint64_t>(peek().token.int_value);
        advance();
        nodes::wrap_tuple_index(out, index);
        return true;
    }
    auto kind = nodes::StepKind::Name;
    if (k == TokenKind::At) {
        kind = nodes::StepKind::LinkProp;
    } else if (next == TokenKind::Lt) {
        advance();
        kind = nodes::StepKind::Backlink;
    }
    return eat_ident(nodes::add_step(out, kind));
}

// After "[": an index, or a slice when a ":" follows the first bound (or
// stands first).
bool Parser::parse_subscript(Expr& out) {
    Expr::Slice& slice = nodes::wrap_slice(out, std::nullopt);
    if (!at(TokenKind::Colon)) {
        if (!parse_union(nodes::emplace(slice.lower))) return false;
        if (!at(TokenKind::Colon)) {
            nodes::slice_to_index(out);
            return eat(TokenKind::RBracket);
        }
    }
    advance();  // ":"
    if (!at(TokenKind::RBracket) && !parse_union(nodes::emplace(slice.upper))) return false;
    return eat(TokenKind::RBracket);
}

bool Parser::parse_primary(Expr& out) {
    Token& t = tokens_[pos_].token;
    switch (t.kind) {
        case TokenKind::True:
        case TokenKind::False:
        case TokenKind::Int:
        case TokenKind::Float:
        case TokenKind::Str:
        case TokenKind::Decimal:
            nodes::put_literal(out, t);
            advance();
            return true;
        case TokenKind::Detached:
            advance();
            return parse_union(nodes::put_detached(out));
        case TokenKind::Dot:
        case TokenKind::At: return parse_relative(out);
        case TokenKind::Dollar: return parse_parameter(out);
        case TokenKind::LBracket: return parse_brackets(out);
        case TokenKind::LBrace: return parse_braces(out);
        case TokenKind::LParen: return parse_parens(out);
        default: break;
    }
    if (t.kind == TokenKind::Ident || keyword_starts_name(t.kind)) return parse_name_token(out);
    if (starts_statement(t.kind)) return parse_inner_stmt(nodes::put_sub_query(out));
    return fail_found("expected an expression, found ");
}

// An identifier, or a keyword that may start a name, and what follows it.
bool Parser::parse_name_token(Expr& out) {
    take_name(nodes::put_call(out, std::nullopt, std::string()).name);
    return parse_name_rest(out);
}

// Moves the current identifier's text, or a keyword's spelling as written, to
// `dst` and advances.
[[gnu::noinline]] void Parser::take_name(std::string& dst) {
    Token& t = tokens_[pos_].token;
    if (t.kind == TokenKind::Ident) dst = std::move(t.text);
    else dst = *keyword_as_ident();
    advance();
}

// ".name", ".<name" or "@name" starting a relative path.
bool Parser::parse_relative(Expr& out) {
    const bool link_prop = at(TokenKind::At);
    advance();
    const bool backlink = !link_prop && at(TokenKind::Lt);
    if (backlink) advance();
    std::string name;
    if (!eat_ident(name)) return false;
    if (link_prop) nodes::put_relative(out, PathStep::LinkProp{std::move(name)});
    else if (backlink) nodes::put_relative(out, PathStep::Backlink{std::move(name)});
    else nodes::put_relative(out, PathStep::Name{std::move(name)});
    return true;
}

bool Parser::parse_parameter(Expr& out) {
    advance();  // "$"
    std::string name;
    if (at(TokenKind::Int)) {
        // "$007" is the parameter "7".
        name = std::to_string(peek().token.int_value);
        advance();
    } else if (!eat_ident(name)) {
        return false;
    }
    out = Expr(Expr::Parameter{std::move(name)});
    return true;
}

// After "[": a type intersection on the current subject, or an array literal.
bool Parser::parse_brackets(Expr& out) {
    advance();
    if (at(TokenKind::Is)) return parse_type_filter(out);
    auto& elements = nodes::put_array(out).elements;
    while (!at(TokenKind::RBracket)) {
        if (!parse_union(nodes::add(elements))) return false;
        if (!at(TokenKind::Comma)) break;
        advance();
    }
    return eat(TokenKind::RBracket);
}

// After "[" at "is": a type intersection on the current subject.
bool Parser::parse_type_filter(Expr& out) {
    advance();
    nodes::put_relative(out, PathStep::TypeIntersection{});
    auto& step = std::get<PathStep::TypeIntersection>(out.get_if<Path>()->steps[0].node);
    return parse_object_ref(step.type) && eat(TokenKind::RBracket);
}

// After "{": an empty set, a free object, or a set literal.
bool Parser::parse_braces(Expr& out) {
    advance();
    const TokenKind k = peek().token.kind;
    const bool free_object =
        ((k == TokenKind::Ident || at_unreserved_keyword()) && ahead_is(1, TokenKind::Assign)) ||
        (k == TokenKind::Dot && ahead_is(1, TokenKind::Ident) && ahead_is(2, TokenKind::Assign));
    if (free_object) return parse_shape_body(nodes::put_free_object(out).elements) && eat(TokenKind::RBrace);
    auto& elements = nodes::put_set(out).elements;
    while (!at(TokenKind::RBrace)) {
        if (!parse_union(nodes::add(elements))) return false;
        if (!at(TokenKind::Comma)) break;
        advance();
    }
    return eat(TokenKind::RBrace);
}

// At "(": a parenthesised statement, a tuple, a named tuple, or an expression in
// parentheses (which add no node).
bool Parser::parse_parens(Expr& out) {
    const TokenKind next = peek_ahead(1).token.kind;
    // A `group` takes the road of an expression in parentheses.
    if (starts_statement(next) && next != TokenKind::Group) {
        advance();
        return parse_inner_stmt(nodes::put_sub_query(out)) && eat(TokenKind::RParen);
    }
    if (next == TokenKind::RParen) {
        advance();
        advance();
        nodes::put_tuple(out);
        return true;
    }
    advance();
    if (!parse_union(out)) return false;
    if (at(TokenKind::Comma)) return parse_tuple_rest(out);
    if (at(TokenKind::Assign)) {
        const Path* p = out.get_if<Path>();
        if (p != nullptr && !p->partial && p->steps.size() == 1 && std::holds_alternative<PathStep::Name>(p->steps[0].node))
            return parse_named_tuple_rest(out);
    }
    return eat(TokenKind::RParen);
}

// At "," after the first element of a tuple held in `out`.
bool Parser::parse_tuple_rest(Expr& out) {
    auto& elements = nodes::wrap_tuple(out).elements;
    while (at(TokenKind::Comma)) {
        advance();
        if (at(TokenKind::RParen)) break;
        if (!parse_union(nodes::add(elements))) return false;
    }
    return eat(TokenKind::RParen);
}

// At ":=" after the first name of a named tuple, held in `out` as a path.
bool Parser::parse_named_tuple_rest(Expr& out) {
    advance();
    auto& elements = nodes::wrap_named_tuple(out).elements;
    if (!parse_union(elements.back().second)) return false;
    while (at(TokenKind::Comma)) {
        advance();
        if (at(TokenKind::RParen)) break;
        std::string name;
        if (!eat_ident(name) || !eat(TokenKind::Assign)) return false;
        if (!parse_union(nodes::add_named(elements, std::move(name)))) return false;
    }
    return eat(TokenKind::RParen);
}

bool Parser::parse_name_expr(std::string name, Expr& out) {
    nodes::put_call(out, std::nullopt, std::move(name));
    return parse_name_rest(out);
}

// What follows a name. The name is held in `out` as a call whose arguments are
// not read yet, which becomes a path or a global when no "(" follows; the
// names stay on the heap, out of the frames of the rules that recur here.
bool Parser::parse_name_rest(Expr& out) {
    FunctionCall& c = *out.get_if<FunctionCall>();
    if (c.name == "global") return parse_global(out);
    if (at(TokenKind::LParen)) return parse_call_rest(c);
    if (!at(TokenKind::DoubleColon)) {
        nodes::call_to_path(out);
        return true;
    }
    advance();
    c.module = std::move(c.name);
    if (!eat_ident(c.name)) return false;
    if (*c.module == "std" && at(TokenKind::DoubleColon)) {
        // "std::math::abs" names the module "math".
        advance();
        c.module = std::move(c.name);
        if (!eat_ident(c.name)) return false;
    }
    if (at(TokenKind::LParen)) return parse_call_rest(c);
    if (at(TokenKind::DoubleColon)) return fail_segments(*c.module, c.name);
    nodes::call_to_path(out);
    return true;
}

// After the name "global": the global's name, or else the plain name "global"
// with nothing more read ("global(1)" is the path "global" before an unread
// "(").
bool Parser::parse_global(Expr& out) {
    if (!at(TokenKind::Ident)) {
        nodes::call_to_path(out);
        return true;
    }
    std::string& name = nodes::put_global(out, std::move(tokens_[pos_].token.text));
    advance();
    if (!at(TokenKind::DoubleColon)) return true;
    advance();
    std::string member;
    if (!eat_ident(member)) return false;
    name = schema::qualified_name(name, member);
    return true;
}

bool Parser::parse_func_call_args(std::optional<std::string> module, std::string name, Expr& out) {
    return parse_call_rest(nodes::put_call(out, std::move(module), std::move(name)));
}

// At "(": the arguments of the call.
bool Parser::parse_call_rest(FunctionCall& call) {
    if (!eat(TokenKind::LParen)) return false;
    while (!at(TokenKind::RParen)) {
        if (!parse_call_arg(call)) return false;
        if (!at(TokenKind::Comma)) break;
        advance();
    }
    return eat(TokenKind::RParen);
}

bool Parser::parse_call_arg(FunctionCall& call) {
    if (at(TokenKind::Ident) && ahead_is(1, TokenKind::Assign)) {
        Expr& value = nodes::add_named(call.kwargs, std::string());
        take_name(call.kwargs.back().first);
        advance();  // ":="
        return parse_union(value);
    }
    Expr& arg = nodes::add(call.args);
    if (!parse_union(arg)) return false;
    if (!at(TokenKind::Filter) && !at(TokenKind::Order)) return true;
    // "count(x filter x > 1)" passes the filtered set as one argument.
    SelectStmt& select = nodes::wrap_select(arg);
    if (at(TokenKind::Filter)) {
        advance();
        if (!parse_union(select.filter.emplace())) return false;
    }
    if (at(TokenKind::Order)) {
        advance();
        if (!eat(TokenKind::By) || !parse_sort_list(select.order_by)) return false;
    }
    return true;
}

bool Parser::parse_type_expr(TypeExpr& out) {
    Mark m;
    if (!enter(m, kTypeWeight)) return false;
    const Token& t = peek().token;
    const bool generic = (t.kind == TokenKind::Ident || t.kind == TokenKind::Optional) && ahead_is(1, TokenKind::Lt);
    bool ok;
    if (generic && t.text == "tuple") ok = parse_tuple_type(out);
    else if (generic && t.text == "array") ok = parse_array_type(out);
    else if (generic && (t.kind == TokenKind::Optional || t.text == "range" || t.text == "multirange"))
        ok = parse_wrapped_type(out);
    else ok = parse_named_type(out);
    return ok && leave(m);
}

// At "tuple<": the elements, all named or all unnamed, and ">". An element is
// a level of its own, as an element of a shape is.
bool Parser::parse_tuple_type(TypeExpr& out) {
    advance();
    advance();
    auto& elements = nodes::put_tuple_type(out).elements;
    std::size_t named = 0;
    for (;;) {
        TupleTypeElement& element = nodes::add_tuple_element(elements);
        Mark m;
        if (!enter(m, kTypeWeight)) return false;
        if (at(TokenKind::Ident) && ahead_is(1, TokenKind::Colon)) {
            element.name = std::move(tokens_[pos_].token.text);
            advance();
            advance();
            ++named;
        }
        if (!parse_type_expr(*element.ty)) return false;
        leave(m);
        if (!at(TokenKind::Comma)) break;
        advance();
    }
    if (named != 0 && named != elements.size())
        return fail("tuple elements must be all named or all unnamed, not mixed");
    return eat(TokenKind::Gt);
}

// At "array<": the element type and ">".
bool Parser::parse_array_type(TypeExpr& out) {
    advance();
    advance();
    TypeExpr& element = nodes::put_array_type(out);
    if (!parse_type_expr(element)) return false;
    if (std::holds_alternative<TypeExpr::Array>(element.node))
        return fail("nested arrays are not supported; arrays must be one-dimensional");
    return eat(TokenKind::Gt);
}

// At "optional<", "range<" or "multirange<": the element type and ">". An
// optional T is T, as `<optional T>` is; a range names the type by its text,
// "range<int64>", "multirange<cal::local_date>", which the compiler reads.
bool Parser::parse_wrapped_type(TypeExpr& out) {
    const bool optional = at(TokenKind::Optional);
    std::string kind = optional ? std::string("optional") : tokens_[pos_].token.text;
    advance();
    advance();
    TypeExpr element;
    if (!parse_type_expr(element)) return false;
    if (optional) {
        out = std::move(element);
        return eat(TokenKind::Gt);
    }
    const auto* named = std::get_if<TypeExpr::Named>(&element.node);
    if (named == nullptr) return fail(kind + " element types are scalar types, not arrays or tuples");
    auto& ty = out.node.emplace<TypeExpr::Named>();
    ty.name = kind + '<' + (named->module ? schema::qualified_name(*named->module, named->name) : named->name) + '>';
    return eat(TokenKind::Gt);
}

// A name, "module::name", or "std::module::name".
bool Parser::parse_named_type(TypeExpr& out) {
    auto& named = out.node.emplace<TypeExpr::Named>();
    if (!eat_ident(named.name)) return false;
    if (!at(TokenKind::DoubleColon)) return true;
    advance();
    named.module = std::move(named.name);
    if (!eat_ident(named.name)) return false;
    if (*named.module == "std" && at(TokenKind::DoubleColon)) {
        advance();
        named.module = std::move(named.name);
        if (!eat_ident(named.name)) return false;
    }
    return !at(TokenKind::DoubleColon) || fail_segments(*named.module, named.name);
}

[[gnu::noinline, gnu::cold]] bool Parser::fail_segments(const std::string& module, const std::string& name) {
    std::string msg = "'";
    msg += schema::qualified_name(module, name);
    msg += "::...' has too many '::' segments; Vexl module names are a single segment";
    return fail(msg);
}

bool Parser::parse_object_ref(ObjectRef& out) {
    std::string first;
    if (!eat_ident(first)) return false;
    if (!at(TokenKind::DoubleColon)) {
        out = ObjectRef{std::nullopt, std::move(first)};
        return true;
    }
    advance();
    out.module = std::move(first);
    return eat_ident(out.name);
}

Expr Parser::extend_path(Expr expr, PathStep step) {
    if (auto* path = expr.get_if<Path>()) {
        path->steps.push_back(std::move(step));
        return expr;
    }
    return Expr::PathStepOn{std::move(expr), std::move(step)};
}

}  // namespace zorva::parse
