#pragma once
// Path selects: a root row source, a chain of joins along links, backlinks,
// function calls and computed pointers, and one result (a scalar or an object).
#include <string>
#include <vector>

#include "common/sql_output.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

SqlOutput emit_path_select(const ir::IrPathSelect& path);

// Whether each row's value is one tuple (not an array of them), which a select of the
// path gives as its record itself, not as a record of one field around it.
bool is_tuple_per_row(const ir::IrPathResult::Scalar& scalar);

// The FROM chain: the root, then one or two JOIN lines per join, joined by "\n".
std::string emit_path_joins(const ir::IrSource& root, const std::vector<ir::IrPathJoin>& joins);

// One join on one line that begins with a blank, to append to another FROM clause.
std::string emit_path_join_sql(const ir::IrPathJoin& join);

// The row source a join brings in.
const ir::IrSource& join_target(const ir::IrPathJoin& join);

}  // namespace zorva::sql
