#pragma once
// Field accesses chained off one expression, `(inner).a.b.c`.
#include <string>
#include <vector>

#include "core/parse/ast.hpp"

namespace zorva::compiler {

// The expression the chain starts from; `names` becomes a, b, c in the order
// they are read, empty when `e` reads no field.
const parse::Expr& peel_fields(const parse::Expr& e, std::vector<std::string>& names);

}  // namespace zorva::compiler
