#pragma once
// A shape written over a shaped subject, `select (select X { a := ... }) { a }`:
// one element list, the outer elements taking the inner computed definitions
// they name.
#include <span>
#include <vector>

#include "core/parse/ast.hpp"

namespace zorva::compiler {

std::vector<parse::ShapeElement> flatten_shape_subject(std::span<const parse::ShapeElement> outer,
                                                       std::span<const parse::ShapeElement> inner);

}  // namespace zorva::compiler
