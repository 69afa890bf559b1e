#pragma once
// Two questions about the syntax tree alone, asked before anything compiles:
// what shape a `with` binding declares for its rows, and whether a `for` loop's
// source is a standard-library call that yields a set.
#include <optional>
#include <vector>

#include "core/parse/ast.hpp"

namespace zorva::compiler {

// The elements of the shape a binding's value selects its objects with, copied:
// through the `with`s around a sub-query's select, and the then-branch of an
// `if … else` before its else-branch. None when there is no such shape or it is
// empty.
std::optional<std::vector<parse::ShapeElement>> declared_pointers_of(const parse::Expr& expr);

// Whether the expression calls a standard-library function some overload of
// which returns a set; argument types are not looked at.
bool expr_returns_set(const parse::Expr& expr);

}  // namespace zorva::compiler
