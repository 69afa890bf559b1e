// Shape bodies: the elements between the braces of a shape, a free object, an
// insert or the "set" block of an update.
#include <utility>

#include "core/parse/parser.hpp"
#include "core/parse/parser_nodes.hpp"

namespace zorva::parse {

namespace {

// Path steps made in place at the end of an element's path.
[[gnu::noinline]] std::string& add_name_step(ShapeElement& e) {
    return e.path.steps.emplace_back().node.emplace<PathStep::Name>().name;
}

[[gnu::noinline]] std::string& add_link_prop_step(ShapeElement& e) {
    return e.path.steps.emplace_back().node.emplace<PathStep::LinkProp>().name;
}

[[gnu::noinline]] ObjectRef& add_type_step(ShapeElement& e) {
    return e.path.steps.emplace_back().node.emplace<PathStep::TypeIntersection>().type;
}

}  // namespace

bool Parser::parse_shape_body(std::vector<ShapeElement>& out) {
    Mark m;
    if (!enter(m, kShapeWeight)) return false;
    for (;;) {
        if (at(TokenKind::RBrace) || at(TokenKind::End)) break;
        if (!parse_shape_element(nodes::add(out))) return false;
        if (!at(TokenKind::Comma)) break;
        advance();
    }
    return leave(m);
}

// After "{" in an element: the nested elements and the closing "}".
bool Parser::parse_nested_shape(ShapeElement& out) {
    return parse_shape_body(out.nested.emplace()) && eat(TokenKind::RBrace);
}

// An element is a level of its own: a nested shape puts an element and a list
// of elements between two levels of shape.
bool Parser::parse_shape_element(ShapeElement& out) {
    Mark m;
    if (!enter(m, kShapeWeight)) return false;
    out.path.partial = true;
    bool ok = true;
    if (at(TokenKind::Star) || at(TokenKind::DoubleStar)) {
        // Bare splats carry no marker.
        out.splat = at(TokenKind::Star) ? Splat::Shallow : Splat::Deep;
        advance();
    } else if (out.marker_offset = peek().offset; at(TokenKind::LBracket) && ahead_is(1, TokenKind::Is)) {
        advance();
        advance();
        if (!parse_object_ref(add_type_step(out)) || !eat(TokenKind::RBracket) || !eat(TokenKind::Dot)) return false;
        if (at(TokenKind::Star) || at(TokenKind::DoubleStar)) {
            out.splat = at(TokenKind::Star) ? Splat::Shallow : Splat::Deep;
            advance();
        } else if (!eat_ident(add_name_step(out))) {
            return false;
        } else if (at(TokenKind::Colon)) {
            // The colon is required before a nested shape in this form, and no
            // clauses follow it.
            advance();
            ok = eat(TokenKind::LBrace) && parse_nested_shape(out);
        } else if (at(TokenKind::Assign)) {
            advance();
            ok = parse_union(out.compexpr.emplace());
        }
    } else if (at(TokenKind::At)) {
        advance();
        if (!eat_ident(add_link_prop_step(out))) return false;
        if (at(TokenKind::Assign)) {
            advance();
            ok = parse_union(out.compexpr.emplace());
        }
    } else {
        if (at(TokenKind::Dot)) advance();
        if (!eat_ident(add_name_step(out))) return false;
        switch (peek().token.kind) {
            case TokenKind::PlusEq: out.op = ShapeOp::Append; [[fallthrough]];
            case TokenKind::MinusEq:
                if (at(TokenKind::MinusEq)) out.op = ShapeOp::Remove;
                [[fallthrough]];
            case TokenKind::Assign:
                advance();
                ok = parse_union(out.compexpr.emplace());
                break;
            case TokenKind::Colon:
                advance();
                // A colon without braces after it is dropped.
                if (!at(TokenKind::LBrace)) break;
                [[fallthrough]];
            case TokenKind::LBrace:
                advance();
                ok = parse_nested_shape(out) && parse_tail(out.filter, out.order_by, out.offset, out.limit);
                break;
            default: break;
        }
    }
    return ok && leave(m);
}

}  // namespace zorva::parse
