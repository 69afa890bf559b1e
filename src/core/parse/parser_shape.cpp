// Shape bodies: the elements between the braces of a shape, a free object, an
// insert or the "set" block of an update.
#include <utility>

#include "core/parse/parser.hpp"
#include "core/parse/parser_level.hpp"

namespace zorva::parse {

ParseResult<std::vector<ShapeElement>> Parser::parse_shape_body() {
    Level level(*this);
    if (level.too_deep()) return too_deep();
    std::vector<ShapeElement> elements;
    for (;;) {
        if (at(TokenKind::RBrace) || at(TokenKind::End)) return elements;
        auto element = parse_shape_element();
        if (!element) return std::unexpected(std::move(element.error()));
        elements.push_back(std::move(*element));
        if (!at(TokenKind::Comma)) return elements;
        advance();
    }
}

namespace {

void push_step(ShapeElement& e, PathStep::Node step) { e.path.steps.push_back(PathStep{std::move(step)}); }

}  // namespace

ParseResult<ShapeElement> Parser::parse_shape_element() {
    ShapeElement e;
    e.path.partial = true;
    // Bare splats carry no marker.
    if (at(TokenKind::Star) || at(TokenKind::DoubleStar)) {
        e.splat = at(TokenKind::Star) ? Splat::Shallow : Splat::Deep;
        advance();
        return e;
    }
    e.marker_offset = peek().offset;

    // Reads ":=" and the computed expression when present.
    auto assignment = [this, &e]() -> ParseResult<void> {
        if (!at(TokenKind::Assign)) return {};
        advance();
        auto value = parse_union();
        if (!value) return std::unexpected(std::move(value.error()));
        e.compexpr = std::move(*value);
        return {};
    };
    // After "{": the nested elements and the closing "}".
    auto nested = [this, &e]() -> ParseResult<void> {
        auto inner = parse_shape_body();
        if (!inner) return std::unexpected(std::move(inner.error()));
        e.nested = std::move(*inner);
        return eat(TokenKind::RBrace);
    };

    if (at(TokenKind::LBracket) && ahead_is(1, TokenKind::Is)) {
        advance();
        advance();
        auto type = parse_object_ref();
        if (!type) return std::unexpected(std::move(type.error()));
        if (auto r = eat(TokenKind::RBracket); !r) return std::unexpected(std::move(r.error()));
        if (auto r = eat(TokenKind::Dot); !r) return std::unexpected(std::move(r.error()));
        push_step(e, PathStep::TypeIntersection{std::move(*type)});
        if (at(TokenKind::Star) || at(TokenKind::DoubleStar)) {
            e.splat = at(TokenKind::Star) ? Splat::Shallow : Splat::Deep;
            advance();
            return e;
        }
        auto name = eat_ident();
        if (!name) return std::unexpected(std::move(name.error()));
        push_step(e, PathStep::Name{std::move(*name)});
        if (at(TokenKind::Colon)) {
            // The colon is required before a nested shape in this form, and no
            // clauses follow it.
            advance();
            if (auto r = eat(TokenKind::LBrace); !r) return std::unexpected(std::move(r.error()));
            if (auto r = nested(); !r) return std::unexpected(std::move(r.error()));
            return e;
        }
        if (auto r = assignment(); !r) return std::unexpected(std::move(r.error()));
        return e;
    }

    if (at(TokenKind::At)) {
        advance();
        auto name = eat_ident();
        if (!name) return std::unexpected(std::move(name.error()));
        push_step(e, PathStep::LinkProp{std::move(*name)});
        if (auto r = assignment(); !r) return std::unexpected(std::move(r.error()));
        return e;
    }

    if (at(TokenKind::Dot)) advance();
    auto name = eat_ident();
    if (!name) return std::unexpected(std::move(name.error()));
    push_step(e, PathStep::Name{std::move(*name)});
    switch (peek().token.kind) {
        case TokenKind::Assign:
        case TokenKind::PlusEq:
        case TokenKind::MinusEq: {
            e.op = at(TokenKind::PlusEq) ? ShapeOp::Append : at(TokenKind::MinusEq) ? ShapeOp::Remove : ShapeOp::Assign;
            advance();
            auto value = parse_union();
            if (!value) return std::unexpected(std::move(value.error()));
            e.compexpr = std::move(*value);
            return e;
        }
        case TokenKind::Colon:
            advance();
            // A colon without braces after it is dropped.
            if (!at(TokenKind::LBrace)) return e;
            break;
        case TokenKind::LBrace: break;
        default: return e;
    }
    advance();  // "{"
    if (auto r = nested(); !r) return std::unexpected(std::move(r.error()));
    Tail tail;
    if (auto r = parse_tail(tail); !r) return std::unexpected(std::move(r.error()));
    e.filter = std::move(tail.filter);
    e.order_by = std::move(tail.order_by);
    e.offset = std::move(tail.offset);
    e.limit = std::move(tail.limit);
    return e;
}

}  // namespace zorva::parse
