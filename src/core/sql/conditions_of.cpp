/*
 * Splits a filter at its ANDs into pointers to parts of that filter, which must outlive them; an
 * OR stays whole.
 */
#include "core/sql/conditions_of.hpp"

namespace zorva::sql {

void conditions_of(const ir::IrExpr& filter, std::vector<const ir::IrExpr*>& out) {
    std::vector<const ir::IrExpr*> todo{&filter};
    while (!todo.empty()) {
        const ir::IrExpr* e = todo.back();
        todo.pop_back();
        const auto* b = e->get_if<ir::Box<ir::IrBinOp>>();
        if (b != nullptr && (*b)->op == ir::BinOpKind::And) {
            // The right side is pushed first so that the left is popped first.
            todo.push_back(&(*b)->right);
            todo.push_back(&(*b)->left);
        } else {
            out.push_back(e);
        }
    }
}

}  // namespace zorva::sql
