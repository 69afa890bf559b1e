#include "core/ir/may_be_empty.hpp"

#include <algorithm>

namespace zorva::ir {
namespace {

bool is_count(const IrExpr& e) {
    const IrExpr* at = &e;
    while (const auto* cast = at->get_if<Box<IrTypeCast>>()) at = &(*cast)->expr;
    const auto* call = at->get_if<IrFunctionCall>();
    return call != nullptr && call->name == "count";
}

}  // namespace

bool may_be_empty(const IrExpr& e) {
    const IrExpr* at = &e;
    // A chain of operators is walked down its left operands, so that a chain of any
    // length is read without recursing per operator.
    while (const auto* boxed = at->get_if<Box<IrBinOp>>()) {
        const IrBinOp& b = **boxed;
        switch (b.op) {
            case BinOpKind::CoalesceEq:
            case BinOpKind::CoalesceNe: return false;
            // `a ?? b` has no value only where neither has one.
            case BinOpKind::Coalesce:
                if (!may_be_empty(b.right)) return false;
                break;
            default:
                if (may_be_empty(b.right)) return true;
                break;
        }
        at = &b.left;
    }
    if (at->is<IrExpr::Param>() || at->is<IrExpr::Null>()) return true;
    // A sub-select may find no row; a count of its rows is one value all the same.
    if (const auto* walk = at->get_if<IrExpr::PathSubquery>()) {
        const auto* read = walk->path->result.get_if<IrPathResult::Scalar>();
        return read == nullptr || !is_count(read->value);
    }
    if (at->is<IrExpr::Subquery>() || at->is<IrExpr::ScalarSubquery>()) return true;
    // The value of a with-binding, which may hold no row.
    if (at->is<IrExpr::CteRef>() || at->is<IrExpr::CteFieldRef>()) return true;
    if (const auto* cast = at->get_if<Box<IrTypeCast>>()) return may_be_empty((*cast)->expr);
    if (const auto* u = at->get_if<Box<IrUnaryOp>>()) {
        return (*u)->op != UnaryOpKind::Exists && may_be_empty((*u)->operand);
    }
    if (const auto* ie = at->get_if<Box<IrIfElse>>()) return may_be_empty((*ie)->if_) || may_be_empty((*ie)->else_);
    // The rows of an unnested array are a set, not one value.
    if (const auto* call = at->get_if<IrFunctionCall>();
        call != nullptr && !call->sql_template && call->name != "unnest") {
        if (call->name == "coalesce" || call->name == "COALESCE") {
            return std::ranges::all_of(call->args, [](const IrExpr& a) { return may_be_empty(a); });
        }
        return std::ranges::any_of(call->args, [](const IrExpr& a) { return may_be_empty(a); });
    }
    return false;
}

}  // namespace zorva::ir
