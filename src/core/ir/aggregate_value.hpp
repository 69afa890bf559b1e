#pragma once
// Whether a value is an aggregate of the rows it is read over: a call of one of
// SQL's aggregates, under the declared type's cast or the default over no rows
// (`coalesce(sum(…), 0)`). A select of such a value and no grouping gives one row.
#include "core/ir/ir.hpp"

namespace zorva::ir {

bool is_aggregate_value(const IrExpr& value);

}  // namespace zorva::ir
