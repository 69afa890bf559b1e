#pragma once
// `a // b`: the quotient rounded towards minus infinity (-7 // 2 is -4), where
// PostgreSQL's division of integers rounds towards zero.
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

void append_floor_div(std::string& out, const ir::IrBinOp& division);

}  // namespace zorva::sql
