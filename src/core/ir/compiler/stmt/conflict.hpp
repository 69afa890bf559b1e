#pragma once
// What an insert's `unless conflict … else` clause asks of the rest of the insert.
#include <string_view>

#include "core/ir/ir.hpp"
#include "core/parse/ast.hpp"

namespace zorva::compiler {

// When the insert has an `else` branch, the junction rows it writes for `link`
// go to the rows it inserted alone, never to the conflicting row it returns in
// their place; inside a loop, whose steps cannot tell them apart, it fails.
void links_beside_conflict_else(const parse::InsertStmt& insert, std::string_view link, ir::IrMultiLinkMutation& write,
                                bool in_loop);

}  // namespace zorva::compiler
