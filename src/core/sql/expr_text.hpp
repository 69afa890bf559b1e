#pragma once
// The expression writer's own entry for the writer's other parts: the text of one
// expression appended in place.
#include <string>

#include "core/ir/ir.hpp"
#include "core/sql/emit.hpp"

namespace zorva::sql {

void append_expr(std::string& out, const ir::IrExpr& expr);

}  // namespace zorva::sql
