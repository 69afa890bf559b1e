#pragma once
// An array or a tuple built of elements some of which may have no value is
// there only when each of them is: `CASE WHEN <each is there> THEN <built>
// ELSE NULL END`. The compiler builds that form; the writer and the compiler
// read the array or tuple inside it where they ask what was built.
#include <utility>

#include "core/ir/ir.hpp"

namespace zorva::ir {

// The array or tuple the value is when present; none for any other value.
const IrExpr* present_collection(const IrExpr& expr);
IrExpr* present_collection(IrExpr& expr);

// What was built: the array or tuple inside that form, any other value itself.
inline const IrExpr& as_built(const IrExpr& expr) {
    const IrExpr* built = present_collection(expr);
    return built != nullptr ? *built : expr;
}
inline IrExpr& as_built(IrExpr& expr) {
    IrExpr* built = present_collection(expr);
    return built != nullptr ? *built : expr;
}

// What was built, its condition dropped: for a construct that changes the
// elements and asks again whether each is there.
inline IrExpr take_built(IrExpr expr) {
    if (IrExpr* built = present_collection(expr)) return std::move(*built);
    return expr;
}

// `value` there only where the array or tuple `present` is (a copy of its
// condition); `present` must be one.
IrExpr present_where(const IrExpr& present, IrExpr value);

// `f` applied to what was built, the result there only when it was.
template <class F>
IrExpr with_built(IrExpr expr, F&& f) {
    if (IrExpr* built = present_collection(expr)) {
        auto& ie = **expr.get_if<Box<IrIfElse>>();
        IrExpr mapped = std::forward<F>(f)(std::move(*built));
        return IrExpr(IrIfElse{.condition = std::move(ie.condition), .if_ = std::move(mapped), .else_ = IrExpr::Null{}});
    }
    return std::forward<F>(f)(std::move(expr));
}

}  // namespace zorva::ir
