#pragma once
// The SQL body of a schema function, which the DDL export puts into the
// function's CREATE FUNCTION text.
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// A bare expression as "SELECT {expr}", anything else as its WITH-step text, the
// body's own `with` steps in front. Only the output's fan-outs are installed for
// the call: the body never merges into another WITH list, and a function receives
// plain globals as an argument, so only the steps of computed globals are written.
std::string emit_fn_body(const ir::IrOutput& output);

}  // namespace zorva::sql
