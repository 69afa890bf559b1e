#pragma once
// A read over one schema-bound row source: the whole select list in one row
// expression named `result`, then the clauses and the row lock.
#include <vector>

#include "common/sql_output.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

SqlOutput emit_bound_select(const ir::IrSelect& select, const ir::IrSource& source,
                            const std::vector<ir::IrShapePointer>& shape);

}  // namespace zorva::sql
