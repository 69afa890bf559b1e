#pragma once
// Conditions built from other conditions.
#include <optional>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::compiler {

// The conditions joined with AND from the left: [a, b, c] is (a AND b) AND c.
// None for an empty list; one condition comes back as it is.
std::optional<ir::IrExpr> and_conditions(std::vector<ir::IrExpr> conditions);

// Whether `expr` has a value: `expr IS NOT NULL`, or for a stored tuple (a
// composite, which `IS NOT NULL` tests member by member, so that a tuple with
// one empty member read as missing) `expr IS DISTINCT FROM NULL`.
ir::IrExpr ir_is_not_null(ir::IrExpr expr);

// Rows whose value is a tuple there only where its elements are: the rows
// where it is, each the tuple itself (a row holding no value is no row).
void keep_rows_of_built_tuple(ir::IrPathSelect& rows);

}  // namespace zorva::compiler
