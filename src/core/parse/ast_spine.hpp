#pragma once
// Internal to the syntax tree's implementation.
//
// The parser builds left-associative operator chains and postfix chains in a
// loop. It bounds their length by its nesting limit, but trees are also built
// by other code, so the tree does not rely on that: each such node has one
// "spine" child (the left operand, or the expression a postfix form applies
// to), and copy, equality, destruction and the debug text follow the spine
// iteratively and recurse only into the other children.
#include "core/parse/ast.hpp"

namespace zorva::parse::detail {

// The spine child of a node, or null when it has none (a leaf kind, an absent
// shape subject, or a moved-from node).
const Expr* spine_child(const Expr& e) noexcept;

inline Expr* spine_child(Expr& e) noexcept {
    return const_cast<Expr*>(spine_child(static_cast<const Expr&>(e)));
}

}  // namespace zorva::parse::detail
