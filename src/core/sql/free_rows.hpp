#pragma once
// Selects whose rows come from no table: free objects, named tuples, tuples,
// plain values, the rows of a CTE passed through, and the elements of an array
// that passed an assertion.
#include <string>
#include <vector>

#include "common/sql_output.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

// `rows` must all be free; `ctes` are the statement's CTE definitions, which decide
// the shape of a CTE passed through.
SqlOutput emit_free_rows(const ir::IrSelect& select, const std::vector<ir::IrRowSource>& rows,
                         const std::vector<ir::IrCteDef>& ctes);

// One field of a tuple row; enum-like values as text.
std::string emit_free_field_expr(const ir::IrExpr& expr);

}  // namespace zorva::sql
