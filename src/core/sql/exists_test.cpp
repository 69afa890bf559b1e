/*
 * Matches an expression tree against one narrow pattern and copies nothing: the pointers returned
 * lead into the condition and last as long as it does.
 */
#include "core/sql/exists_test.hpp"

namespace zorva::sql {

std::optional<std::pair<const ir::IrSource*, const ir::IrExpr*>> exists_test(const ir::IrExpr& condition) {
    const auto* u = condition.get_if<ir::Box<ir::IrUnaryOp>>();
    const auto* sub =
        u != nullptr && (*u)->op == ir::UnaryOpKind::Exists ? (*u)->operand.get_if<ir::IrExpr::Subquery>() : nullptr;
    if (sub == nullptr) return std::nullopt;
    const ir::IrSelect& s = *sub->select;
    const auto* bound = s.rows.size() == 1 ? s.rows.front().get_if<ir::IrRowSource::Bound>() : nullptr;
    // A select with any further clause is turned down, as the pair returned could not carry it.
    if (bound == nullptr || !s.filter || s.distinct || !s.order_by.empty() || s.offset || s.limit || s.dml_source ||
        s.polymorphic || !s.poly_implementors.empty()) {
        return std::nullopt;
    }
    return std::pair{&bound->source, &*s.filter};
}

}  // namespace zorva::sql
