#pragma once
// A select over the rows a data-modifying statement returns: the statement's
// steps, the last named "_dml", and its outbox steps, as one WITH list.
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// "WITH\n" and the steps, ending in a line break.
std::string dml_source_with(const ir::IrStmt& stmt);

}  // namespace zorva::sql
