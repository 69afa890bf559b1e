#pragma once
// `a // b`: the quotient rounded towards minus infinity (-7 // 2 is -4), where
// PostgreSQL's division of integers rounds towards zero. An operand that gives
// the same value each time it is computed, and is cheap to compute (columns,
// parameters, constants and the library's operators and calls over them), is
// written twice, in integer arithmetic; one that may give another value each time
// (a sequence's next value) or runs a query is computed once. (`a % b` is
// PostgreSQL's own remainder, of the dividend's sign, written as it is.)
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

void append_floor_div(std::string& out, const ir::IrBinOp& division);

}  // namespace zorva::sql
