#pragma once
#include "core/ir/ir.hpp"

namespace zorva::ir {

// Whether computing the expression may run a query of its own: a sub-select of
// any kind, a read of a CTE, a call of a function of the schema (not of the
// internal one) or of a template that holds a sub-select. False only for values
// made of columns, parameters, constants and the operators and calls over them.
bool holds_query(const IrExpr& expr);

}  // namespace zorva::ir
