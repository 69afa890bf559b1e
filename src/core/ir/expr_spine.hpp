#pragma once
// Internal to the IR's implementation.
//
// The compiler turns left-associative operator chains and postfix chains of any
// length into equally long chains of expressions. Each such node has one "spine"
// child (the left operand, or the value a postfix form applies to); copying,
// destroying and printing follow the spine in a loop and recurse only into the
// other children.
#include "core/ir/ir.hpp"

namespace zorva::ir::detail {

// The spine child of an expression, or null when it has none (a kind without a
// spine, or a moved-from node).
const IrExpr* spine_child(const IrExpr& e) noexcept;

inline IrExpr* spine_child(IrExpr& e) noexcept {
    return const_cast<IrExpr*>(spine_child(static_cast<const IrExpr&>(e)));
}

}  // namespace zorva::ir::detail
