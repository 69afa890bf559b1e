/*
 * Decides whether evaluating an expression may run a query by walking its tree and stopping at the
 * first part that says yes. Plain values answer no, the listed compound kinds ask their children,
 * and any_holds_query asks the same of a list, calling back into holds_query for each item. Kinds
 * without a case count as querying.
 */
#include "core/ir/holds_query.hpp"

#include <algorithm>


namespace zorva::ir {
namespace {

using E = IrExpr;

// An empty list gives false, so a call without arguments adds no query.
bool any_holds_query(const std::vector<IrExpr>& items) { return std::ranges::any_of(items, holds_query); }

}  // namespace

bool holds_query(const IrExpr& e) {
    switch (e.kind()) {
        case E::kind_of<E::ColumnRef>:
        case E::kind_of<E::Param>:
        case E::kind_of<IrLiteral>:
        case E::kind_of<E::Null>:
        case E::kind_of<E::ForVar>:
        case E::kind_of<E::EnumLiteral>:
        case E::kind_of<E::GlobalParam>:
        case E::kind_of<E::FnParam>: return false;
        case E::kind_of<Box<IrBinOp>>: {
            // A chain of operators is as deep as it is long: its left side is followed in a loop.
            const IrExpr* at = &e;
            // For a + b + c this tests c, then b, and leaves the loop at a. The final call thus
            // starts on a node that is not a binary operator.
            while (const auto* b = at->get_if<Box<IrBinOp>>()) {
                if (holds_query((*b)->right)) return true;
                at = &(*b)->left;
            }
            return holds_query(*at);
        }
        case E::kind_of<Box<IrUnaryOp>>: return holds_query((*e.get_if<Box<IrUnaryOp>>())->operand);
        case E::kind_of<Box<IrTypeCast>>: return holds_query((*e.get_if<Box<IrTypeCast>>())->expr);
        case E::kind_of<Box<IrIfElse>>: {
            const auto& i = **e.get_if<Box<IrIfElse>>();
            return holds_query(i.condition) || holds_query(i.if_) || holds_query(i.else_);
        }
        case E::kind_of<IrFunctionCall>: {
            // A function of the schema may read its tables; those of the internal
            // schema compute. A template runs a sub-select where its maker says so.
            const auto& call = *e.get_if<IrFunctionCall>();
            // Answers before looking at the arguments, which could not change a yes. A call with
            // no schema goes on to the checks below.
            if (call.schema && *call.schema != "_zorva") return true;
            if (call.template_selects) return true;
            return any_holds_query(call.args);
        }
        case E::kind_of<E::Array>: return any_holds_query(e.get_if<E::Array>()->elements);
        case E::kind_of<E::Tuple>: return any_holds_query(e.get_if<E::Tuple>()->elements);
        case E::kind_of<E::Row>: return any_holds_query(e.get_if<E::Row>()->elements);
        case E::kind_of<E::NamedTuple>:
            return std::ranges::any_of(e.get_if<E::NamedTuple>()->fields,
                                       [](const NamedIrExpr& f) { return holds_query(f.second); });
        case E::kind_of<E::CompositeField>: return holds_query(*e.get_if<E::CompositeField>()->expr);
        case E::kind_of<E::JsonbField>: return holds_query(*e.get_if<E::JsonbField>()->expr);
        case E::kind_of<E::JsonbIndex>: return holds_query(*e.get_if<E::JsonbIndex>()->expr);
        case E::kind_of<E::Subscript>: {
            const auto& s = *e.get_if<E::Subscript>();
            return holds_query(*s.expr) || holds_query(*s.index);
        }
        case E::kind_of<E::Slice>: {
            const auto& s = *e.get_if<E::Slice>();
            // An absent bound is skipped; a present one is an optional around a pointer, hence the
            // double dereference.
            return holds_query(*s.expr) || (s.lower && holds_query(**s.lower)) || (s.upper && holds_query(**s.upper));
        }
        // The cautious answer: a newly added kind is assumed to query until it gets a case.
        default: return true;
    }
}

}  // namespace zorva::ir
