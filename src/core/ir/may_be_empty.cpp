#include "core/ir/may_be_empty.hpp"

#include "core/ir/aggregate_value.hpp"

#include <algorithm>
#include <string_view>

namespace zorva::ir {
namespace {

bool is_count(const IrExpr& e) {
    const IrExpr* at = &e;
    while (const auto* cast = at->get_if<Box<IrTypeCast>>()) at = &(*cast)->expr;
    const auto* call = at->get_if<IrFunctionCall>();
    return call != nullptr && call->name == "count";
}

// The aggregates, by their SQL names, that have a value over nothing: a count,
// a sum (0) and a gathering (the empty array). Every other one (min, max, a
// mean) has none.
bool has_value_over_nothing(std::string_view aggregate) {
    return aggregate == "count" || aggregate == "sum" || aggregate == "array_agg";
}

// A JSON null read as a value of another type is no value of it.
bool reads_json_null(const IrTypeCast& cast) {
    if (cast.pg_type == "jsonb") return false;
    if (const auto* json = cast.expr.get_if<Box<IrTypeCast>>()) return (*json)->pg_type == "jsonb";
    const auto* call = cast.expr.get_if<IrFunctionCall>();
    return call != nullptr && call->return_pg_type == "jsonb";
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
    // A sub-select may find no row; an aggregate of its rows is one row all the
    // same, which has a value where the aggregate has one over no rows.
    if (const auto* walk = at->get_if<IrExpr::PathSubquery>()) {
        const auto* read = walk->path->result.get_if<IrPathResult::Scalar>();
        if (read == nullptr) return true;
        if (is_count(read->value)) return false;
        const bool one_row = !walk->path->offset && !walk->path->limit && is_aggregate_value(read->value);
        return !one_row || may_be_empty(read->value);
    }
    if (at->is<IrExpr::Subquery>() || at->is<IrExpr::ScalarSubquery>()) return true;
    // The value of a with-binding, which may hold no row.
    if (at->is<IrExpr::CteRef>() || at->is<IrExpr::CteFieldRef>()) return true;
    // A key or a position the JSON value does not hold is no value.
    if (at->is<IrExpr::JsonbField>() || at->is<IrExpr::JsonbIndex>()) return true;
    // An element or a slice of no value, or at no position, is none.
    if (const auto* element = at->get_if<IrExpr::Subscript>()) {
        return may_be_empty(*element->expr) || may_be_empty(*element->index);
    }
    if (const auto* slice = at->get_if<IrExpr::Slice>()) {
        return may_be_empty(*slice->expr) || (slice->lower && may_be_empty(**slice->lower)) ||
               (slice->upper && may_be_empty(**slice->upper));
    }
    if (const auto* cast = at->get_if<Box<IrTypeCast>>()) return reads_json_null(**cast) || may_be_empty((*cast)->expr);
    if (const auto* u = at->get_if<Box<IrUnaryOp>>()) {
        return (*u)->op != UnaryOpKind::Exists && may_be_empty((*u)->operand);
    }
    if (const auto* ie = at->get_if<Box<IrIfElse>>()) return may_be_empty((*ie)->if_) || may_be_empty((*ie)->else_);
    // The rows of an unnested array, or of any call that gives rows, are a set,
    // not one value.
    if (const auto* call = at->get_if<IrFunctionCall>();
        call != nullptr && !call->gives_rows && (call->sql_template || call->name != "unnest")) {
        if (!call->sql_template && (call->name == "coalesce" || call->name == "COALESCE")) {
            return std::ranges::all_of(call->args, [](const IrExpr& a) { return may_be_empty(a); });
        }
        if (call->may_give_none) return true;
        // A count, a sum or a gathering has a value over no values at all.
        if (!call->schema && has_value_over_nothing(call->name)) return false;
        // However any other call is written (a template, a helper of the
        // internal schema), it has no value for a missing argument.
        return std::ranges::any_of(call->args, [](const IrExpr& a) { return may_be_empty(a); });
    }
    if (const auto* agg = at->get_if<IrExpr::AggOverSet>()) return !has_value_over_nothing(agg->fn_name);
    if (const auto* agg = at->get_if<IrExpr::AggOverQuery>()) return !has_value_over_nothing(agg->fn_name);
    if (const auto* agg = at->get_if<IrExpr::AggOverCte>()) return !has_value_over_nothing(agg->fn_name);
    if (const auto* set = at->get_if<IrExpr::SetOp>()) {
        const auto* agg = set->mode.get_if<SetOpMode::Aggregate>();
        return agg != nullptr && !has_value_over_nothing(agg->fn_name);
    }
    return false;
}

}  // namespace zorva::ir
