#pragma once
// WITH lists: the steps of the statement's CTE definitions and of the schema
// globals it reads, put in front of a statement or merged into the WITH list it
// already starts with. In a finished statement the global steps come first, then
// each CTE definition's nested steps and its own, then the statement's own steps.
#include <optional>
#include <string>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// The step texts of the definitions, each definition's nested steps before its own.
std::vector<std::string> emit_user_cte_parts(const std::vector<ir::IrCteDef>& ctes);

// "WITH\n" and the steps of the definitions, ending in a line break; callers skip
// an empty list.
std::string emit_cte_prefix(const std::vector<ir::IrCteDef>& ctes);

// The statement with the steps put before the first step of the WITH list it
// starts with; none when it starts with none or there are no steps.
std::optional<std::string> merge_into_existing_with(const std::string& sql, const std::vector<std::string>& steps);

// The step texts of the global CTEs.
std::vector<std::string> emit_global_cte_parts(const std::vector<ir::IrGlobalCte>& global_ctes);

// The statement with the definitions' steps merged in, or put in front.
std::string with_cte_defs(std::string sql, const std::vector<ir::IrCteDef>& ctes);
// The statement with the global steps merged in, or put in front.
std::string with_global_ctes(std::string sql, const std::vector<ir::IrGlobalCte>& global_ctes);

// `body` with the steps of `ctes` in front; unchanged for no steps.
std::string prefix_body_ctes(std::string body, const std::vector<ir::IrCteDef>& ctes);

// Copies of the definitions with no correlation: inside a lateral subquery that
// already runs once per loop row.
std::vector<ir::IrCteDef> uncorrelated_body_ctes(const std::vector<ir::IrCteDef>& ctes);
// A read loop's body steps that write (an insert, update or delete, or a loop with
// one as body), which PostgreSQL runs only in the statement's own WITH list, each
// once per loop row it is correlated to; none when no step writes.
std::vector<ir::IrCteDef> writing_body_ctes(const std::vector<ir::IrCteDef>& ctes);
// The other body steps, written inside the body.
std::vector<ir::IrCteDef> reading_body_ctes(const std::vector<ir::IrCteDef>& ctes);
// Whether a body step is written inside each iteration (a step that reads, of a
// body that reads), where its rows are that iteration's as they stand; a step
// correlated to the loop otherwise is joined back to its loop row by the value.
bool within_each_iteration(const ir::IrFor& loop, const ir::IrCteDef& cte);

}  // namespace zorva::sql
