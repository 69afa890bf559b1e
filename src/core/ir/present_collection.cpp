/*
 * Recognises a collection guarded by a null else branch, and puts other values under the same
 * guard.
 */
#include "core/ir/present_collection.hpp"

namespace zorva::ir {

const IrExpr* present_collection(const IrExpr& expr) {
    const auto* ie = expr.get_if<Box<IrIfElse>>();
    if (ie == nullptr || !(*ie)->else_.is<IrExpr::Null>()) return nullptr;
    const IrExpr& built = (*ie)->if_;
    return built.is<IrExpr::Row>() || built.is<IrExpr::Array>() ? &built : nullptr;
}

IrExpr* present_collection(IrExpr& expr) {
    // The pointer leads into `expr`, which is not const here, so the constness dropped was only
    // added for the lookup.
    return const_cast<IrExpr*>(present_collection(std::as_const(expr)));
}

IrExpr present_where(const IrExpr& present, IrExpr value) {
    const auto& ie = **present.get_if<Box<IrIfElse>>();
    return IrExpr(IrIfElse{.condition = ie.condition, .if_ = std::move(value), .else_ = IrExpr::Null{}});
}

}  // namespace zorva::ir
