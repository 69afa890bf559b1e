#include "core/ir/compiler/expr/infer_type.hpp"

#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

std::optional<std::string> infer_ir_type(const ir::IrExpr& expr) {
    if (const auto* lit = expr.get_if<ir::IrLiteral>()) {
        switch (lit->value.index()) {
            case 0: return "text";
            case 1: return std::string(kIntLiteral);
            case 2: return std::string(kFloatLiteral);
            default: return "boolean";
        }
    }
    if (expr.is<ir::IrExpr::Param>() || expr.is<ir::IrExpr::Null>()) return std::nullopt;
    if (const auto* cast = expr.get_if<ir::Box<ir::IrTypeCast>>()) return (*cast)->pg_type;
    if (const auto* ie = expr.get_if<ir::Box<ir::IrIfElse>>()) {
        if (auto t = infer_ir_type((*ie)->if_)) return t;
        return infer_ir_type((*ie)->else_);
    }
    not_built("type inference of this expression kind");
}

}  // namespace zorva::compiler
