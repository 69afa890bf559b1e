#pragma once
// `a // b`: the quotient rounded towards minus infinity (-7 // 2 is -4), where
// PostgreSQL's division of integers rounds towards zero; and `a % b`, the
// remainder of that quotient, of the divisor's sign (-7 % 2 is 1), so that
// (a // b) * b + a % b is a, where PostgreSQL's takes the dividend's.
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

void append_floor_div(std::string& out, const ir::IrBinOp& division);
void append_floor_mod(std::string& out, const ir::IrBinOp& remainder);

}  // namespace zorva::sql
