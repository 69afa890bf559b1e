/*
 * Gives the direct operands of a compiled expression, one level down, so that a caller can walk a
 * whole tree with a list of its own instead of recursion, as is_plain_value does.
 */
#include "core/ir/compiler/stmt/ir_operands.hpp"

namespace zorva::compiler {

// Appends to `out` without clearing it. The pointers lead into `e`, which must outlive them
// unchanged. True means the kind of node is known here, even if it has no operands, as with an
// empty array.
bool push_operands(const ir::IrExpr& e, std::vector<const ir::IrExpr*>& out) {
    using E = ir::IrExpr;
    auto all = [&](const std::vector<ir::IrExpr>& xs) {
        for (const auto& x : xs) out.push_back(&x);
    };
    if (const auto* b = e.get_if<ir::Box<ir::IrBinOp>>()) {
        out.push_back(&(*b)->left);
        out.push_back(&(*b)->right);
    } else if (const auto* u = e.get_if<ir::Box<ir::IrUnaryOp>>()) {
        out.push_back(&(*u)->operand);
    } else if (const auto* call = e.get_if<ir::IrFunctionCall>()) {
        // Only the arguments are given; a caller that cares about the call itself must test for it
        // first.
        all(call->args);
    } else if (const auto* cast = e.get_if<ir::Box<ir::IrTypeCast>>()) {
        out.push_back(&(*cast)->expr);
    } else if (const auto* ie = e.get_if<ir::Box<ir::IrIfElse>>()) {
        out.push_back(&(*ie)->condition);
        out.push_back(&(*ie)->if_);
        out.push_back(&(*ie)->else_);
    } else if (const auto* a = e.get_if<E::Array>()) {
        all(a->elements);
    } else if (const auto* t = e.get_if<E::Tuple>()) {
        all(t->elements);
    } else if (const auto* r = e.get_if<E::Row>()) {
        all(r->elements);
    } else if (const auto* nt = e.get_if<E::NamedTuple>()) {
        for (const auto& [name, value] : nt->fields) out.push_back(&value);
    } else if (const auto* cf = e.get_if<E::CompositeField>()) {
        out.push_back(&*cf->expr);
    } else if (const auto* jf = e.get_if<E::JsonbField>()) {
        out.push_back(&*jf->expr);
    } else if (const auto* ji = e.get_if<E::JsonbIndex>()) {
        out.push_back(&*ji->expr);
    } else if (const auto* s = e.get_if<E::Subscript>()) {
        out.push_back(&*s->expr);
        out.push_back(&*s->index);
    } else if (const auto* sl = e.get_if<E::Slice>()) {
        out.push_back(&*sl->expr);
        // Either bound may be absent, so a slice gives one to three operands.
        if (sl->lower) out.push_back(&**sl->lower);
        if (sl->upper) out.push_back(&**sl->upper);
    } else {
        // Not a node opened here: the caller must judge it by itself.
        return false;
    }
    return true;
}

}  // namespace zorva::compiler
