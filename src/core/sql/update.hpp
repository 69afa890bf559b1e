#pragma once
// Top-level updates in their four forms (interface, multi-link, index-queue,
// plain), and the SET entries every update writer uses.
#include <string>
#include <string_view>
#include <vector>

#include "common/sql_output.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

// `ctes` are the statement's own `with` steps, which this writer places.
SqlOutput emit_update_stmt(const ir::IrUpdate& update, const std::vector<ir::IrCteDef>& ctes);

// The update `update` (its target, alias, filter and values; under `target`, the
// table written, for an implementor's) run once per row of the loop step `loop`,
// returning `returning`. Written as MERGE over the loop's rows, joined to the
// nested steps its values read: PostgreSQL refuses it ("MERGE command cannot
// affect row a second time", SQLSTATE 21000) when two iterations match one row,
// where UPDATE … FROM would write that row once, with either iteration's values.
std::string emit_loop_update(const ir::IrUpdate& update, std::string_view target, const std::vector<std::string>& sets,
                             std::string_view loop, std::string_view returning);

// "{prefix}{column} = {value}" per assignment whose column no rewrite sets, then
// per rewrite.
std::vector<std::string> update_set_fragments(const std::vector<ir::NamedIrExpr>& assignments,
                                              const std::vector<ir::IrRewrite>& rewrites, std::string_view prefix);

}  // namespace zorva::sql
