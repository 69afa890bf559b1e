#pragma once
// Top-level inserts, deletes and for loops: which pieces a statement needs, in
// which order, under which step names. A row change, its junction rows and its
// outbox rows are steps of one statement.
#include <functional>
#include <vector>

#include "common/sql_output.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

SqlOutput emit_insert_stmt(const ir::IrInsert& insert);
SqlOutput emit_delete_stmt(const ir::IrDelete& del);

// A read body is written as the statement switch writes a select at the top.
using SelectWriter = std::function<SqlOutput(const ir::IrSelect&, const std::vector<ir::IrCteDef>&)>;
// Places the output's CTE definitions itself.
SqlOutput emit_for_stmt(const ir::IrFor& loop, const std::vector<ir::IrCteDef>& ctes, const SelectWriter& select);

}  // namespace zorva::sql
