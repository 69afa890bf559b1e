#pragma once
// The empty set as written: `{}`, and `<T>{}` where a value of a type is due.
#include "core/parse/ast.hpp"

namespace zorva::compiler {

bool is_empty_set(const parse::Expr& e);

// `{}` or `<T>{}`: a single link given no object.
bool is_empty_set_or_cast(const parse::Expr& e);

}  // namespace zorva::compiler
