#include "core/ir/compiler/expr/set_values.hpp"

namespace zorva::compiler {

bool yields_array(const ir::IrExpr& expr) {
    if (expr.is<ir::IrExpr::ArrayFromSelect>()) return true;
    const auto* ie = expr.get_if<ir::Box<ir::IrIfElse>>();
    if (!ie) return false;
    const ir::IrExpr& a = (*ie)->if_;
    const ir::IrExpr& b = (*ie)->else_;
    const bool a_null = a.is<ir::IrExpr::Null>();
    const bool b_null = b.is<ir::IrExpr::Null>();
    return (a_null || yields_array(a)) && (b_null || yields_array(b)) && !(a_null && b_null);
}

ir::IrExpr set_walk_as_scalar(ir::IrExpr expr) {
    auto* from = expr.get_if<ir::IrExpr::ArrayFromSelect>();
    auto* path = from ? from->source->get_if<ir::IrArraySource::PathSelect>() : nullptr;
    if (!path) return expr;
    return ir::IrExpr(ir::IrExpr::PathSubquery{std::move(path->path)});
}

}  // namespace zorva::compiler
