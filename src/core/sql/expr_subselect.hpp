#pragma once
// Sub-selects inside expressions: scalar and existence sub-selects, objects as row
// values (over a table, a path or a union of paths), path values and function
// values, and the inner selects of aggregates and scalar sub-selects.
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

void append_subquery(std::string& out, const ir::IrSelect& select);
void append_object_subquery(std::string& out, const ir::IrSelect& select);
void append_object_path_subquery(std::string& out, const ir::IrPathSelect& path);
void append_object_path_union(std::string& out, const ir::IrExpr::ObjectPathUnion& u);
void append_path_subquery(std::string& out, const ir::IrPathSelect& path);
void append_fn_subquery(std::string& out, const ir::IrFunctionSelect& select);

// The SQL text of a select of any row form, by its row sources.
std::string inner_select_text(const ir::IrSelect& select);

}  // namespace zorva::sql
