#pragma once
// `a // b`: the quotient rounded towards minus infinity (-7 // 2 is -4), where
// PostgreSQL's division of integers rounds towards zero. Each operand is
// computed once per row: only a column, a parameter, a constant, or a cast or
// negation of one is written twice. (`a % b` is PostgreSQL's own remainder,
// of the dividend's sign, written as it is.)
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

void append_floor_div(std::string& out, const ir::IrBinOp& division);

}  // namespace zorva::sql
