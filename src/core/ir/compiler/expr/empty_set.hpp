#pragma once
// The empty set as written: `{}`, and `<T>{}` where a value of a type is due.
#include <string>

#include "core/ir/ir.hpp"
#include "core/parse/ast.hpp"

namespace zorva::compiler {

bool is_empty_set(const parse::Expr& e);

// `{}` or `<T>{}`: a single link given no object.
bool is_empty_set_or_cast(const parse::Expr& e);

// The empty set of a type as a statement's rows: those of no array of it, so
// that a read of the statement (a with-binding of it) finds its value column.
ir::IrExpr no_rows_of(std::string pg_type);

}  // namespace zorva::compiler
