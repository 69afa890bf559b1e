#pragma once
// What an insert's `unless conflict … else` clause asks of the rest of the insert.
#include <string_view>

#include "core/parse/ast.hpp"

namespace zorva::compiler {

// Fails when the insert has an `else` branch: junction rows the insert writes
// for `link` would be added to the conflicting row as well.
void refuse_links_beside_conflict_else(const parse::InsertStmt& insert, std::string_view link);

}  // namespace zorva::compiler
