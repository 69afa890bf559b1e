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

// "{prefix}{column} = {value}" per assignment whose column no rewrite sets, then
// per rewrite.
std::vector<std::string> update_set_fragments(const std::vector<ir::NamedIrExpr>& assignments,
                                              const std::vector<ir::IrRewrite>& rewrites, std::string_view prefix);

}  // namespace zorva::sql
