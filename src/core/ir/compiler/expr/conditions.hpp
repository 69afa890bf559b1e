#pragma once
// Conditions built from other conditions.
#include <optional>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::compiler {

// The conditions joined with AND from the left: [a, b, c] is (a AND b) AND c.
// None for an empty list; one condition comes back as it is.
std::optional<ir::IrExpr> and_conditions(std::vector<ir::IrExpr> conditions);

// `expr IS NOT NULL`.
ir::IrExpr ir_is_not_null(ir::IrExpr expr);

}  // namespace zorva::compiler
