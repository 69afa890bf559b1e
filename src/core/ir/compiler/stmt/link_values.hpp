#pragma once
// Questions about compiled link values that need nothing of the compiler.
#include "core/ir/ir.hpp"

namespace zorva::compiler {

// Whether the values, or either side of a union among them, store link
// properties. The values an assertion guards are not looked into: an assertion
// never carries them.
bool has_any_link_props(const ir::IrMultiLinkValues& values);

}  // namespace zorva::compiler
