/*
 * Recognises arrays whose elements are all built from int64 constants, by walking each element's
 * tree down to its literals.
 */
#include "core/ir/integer_literal_array.hpp"

#include <algorithm>
#include <variant>

#include "core/ir/present_collection.hpp"

namespace zorva::ir {

bool is_integer_literal(const IrExpr& expr) {
    if (const auto* literal = expr.get_if<IrLiteral>()) return std::holds_alternative<std::int64_t>(literal->value);
    if (const auto* unary = expr.get_if<Box<IrUnaryOp>>()) {
        return (*unary)->op == parse::UnaryOpKind::Minus && is_integer_literal((*unary)->operand);
    }
    if (const auto* binary = expr.get_if<Box<IrBinOp>>()) {
        const auto& b = **binary;
        // Other operators, division included, give false even between integer literals: -2 + 3 * 4
        // passes, 6 / 2 does not.
        const bool arithmetic = b.op == BinOpKind::Add || b.op == BinOpKind::Sub || b.op == BinOpKind::Mul;
        return arithmetic && is_integer_literal(b.left) && is_integer_literal(b.right);
    }
    return false;
}

bool is_integer_literal_array(const IrExpr& expr) {
    const auto* array = as_built(expr).get_if<IrExpr::Array>();
    // all_of is true over no elements, so the empty check is what keeps an empty array from
    // counting.
    return array != nullptr && !array->elements.empty() && std::ranges::all_of(array->elements, is_integer_literal);
}

}  // namespace zorva::ir
