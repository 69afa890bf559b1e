#pragma once
// Selects over a set-returning schema function: the objects it returns, read
// under an alias like the rows of a table.
#include <string>
#include <string_view>
#include <vector>

#include "common/sql_output.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

// "{schema}.{name}({args})": the call of a schema function of `module`.
std::string schema_function_call(std::string_view module, std::string_view name, const std::vector<ir::IrExpr>& args);

// The statement: one object record per returned row.
SqlOutput emit_function_select(const ir::IrFunctionSelect& select);

// As the body of a WITH step: the function's rows themselves.
std::string emit_function_select_step(const ir::IrFunctionSelect& select);

}  // namespace zorva::sql
