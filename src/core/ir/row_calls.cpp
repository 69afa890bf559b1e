/*
 * Searches an expression depth first for a call that gives rows, ending at the first one found.
 * Kinds it does not descend into answer false.
 */
#include "core/ir/row_calls.hpp"

#include <algorithm>

#include "common/left_spine.hpp"

#include "core/ir/present_collection.hpp"

namespace zorva::ir {

bool unpacks_array(const IrExpr& expr) {
    const auto* call = expr.get_if<IrFunctionCall>();
    // `unnest(a, b)` fails the size test, and a schema or a template rules out another call of the
    // same name.
    return call != nullptr && call->name == "unnest" && !call->schema && !call->sql_template && call->args.size() == 1;
}

bool runs_row_call(const IrExpr& e) {
    if (const auto* cast = e.get_if<Box<IrTypeCast>>()) return runs_row_call((*cast)->expr);
    if (const auto* bin = e.get_if<Box<IrBinOp>>()) {
        return std::ranges::any_of(chain_operands(**bin), [](const IrExpr* operand) { return runs_row_call(*operand); });
    }
    if (const auto* un = e.get_if<Box<IrUnaryOp>>()) return runs_row_call((*un)->operand);
    // Only the elements of a guarded collection are searched, not its condition; any other
    // conditional falls through to false.
    const IrExpr& built = as_built(e);
    if (const auto* array = built.get_if<IrExpr::Array>()) return std::ranges::any_of(array->elements, runs_row_call);
    if (const auto* row = built.get_if<IrExpr::Row>()) return std::ranges::any_of(row->elements, runs_row_call);
    const auto* call = e.get_if<IrFunctionCall>();
    if (call == nullptr) return false;
    if (call->gives_rows || unpacks_array(e)) return true;
    // A call that reads its arguments in a query of its own runs their rows there.
    return !call->template_selects && std::ranges::any_of(call->args, runs_row_call);
}

}  // namespace zorva::ir
