#include "core/validate/cardinality.hpp"

#include <fmt/format.h>

#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/ir.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::validate {

std::optional<std::string> many_values_reason(const ir::IrExpr& expr, const schema::SchemaDescriptor& schema) {
    const ir::IrExpr* e = &expr;
    for (;;) {
        if (const auto* cast = e->get_if<ir::Box<ir::IrTypeCast>>()) {
            e = &(*cast)->expr;
            continue;
        }
        const auto* call = e->get_if<ir::IrFunctionCall>();
        if (call != nullptr && !call->schema && call->name == "coalesce" && !call->args.empty()) {
            e = &call->args.front();
            continue;
        }
        break;
    }
    if (const auto* op = e->get_if<ir::IrExpr::SetOp>()) {
        if (op->mode.is<ir::SetOpMode::Array>()) return "a set operation, so it yields many values";
        return std::nullopt;
    }
    // A set-returning call read in a shape is gathered into an array of its rows.
    bool gathered = false;
    if (const auto* from = e->get_if<ir::IrExpr::ArrayFromSelect>()) {
        const auto* rows = from->source->get_if<ir::IrArraySource::Unnested>();
        if (rows == nullptr || !rows->arrays.empty() || !rows->value.is<ir::IrFunctionCall>()) {
            return "a path that crosses a multilink, so it yields many values";
        }
        e = &rows->value;
        gathered = true;
    }
    // `a ?? b` and `x if c else y` over such a path: its values, or the other side's.
    if (e->is<ir::Box<ir::IrIfElse>>() && compiler::yields_array(*e)) {
        return "a conditional or '??' with a side that crosses a multilink, so it yields many values";
    }
    if (const auto* call = e->get_if<ir::IrFunctionCall>(); call != nullptr && call->schema) {
        for (const auto& f : schema.functions) {
            if (f.module == *call->schema && f.name == call->name && f.return_is_set) {
                return fmt::format("a call to set-returning function '{}::{}', so it yields many values", f.module,
                                   f.name);
            }
        }
    }
    if (gathered) return "a path that crosses a multilink, so it yields many values";
    return std::nullopt;
}

}  // namespace zorva::validate
