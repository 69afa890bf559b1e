#pragma once
// Shape elements of the data-modifying statements.
#include <string>

#include "core/parse/ast.hpp"

namespace zorva::compiler {

// The pointer an element assigns when its path is one plain name step,
// relative or not; null for a longer path, a link property or a splat.
const std::string* assigned_pointer_name(const parse::ShapeElement& element);

}  // namespace zorva::compiler
