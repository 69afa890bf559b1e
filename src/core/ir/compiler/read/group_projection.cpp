// Loops over a group's elements. Until groups compile, no loop takes this form
// and every `for` is compiled as an ordinary loop.
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

std::optional<ir::IrGroup> Compiler::compile_group_elements(const parse::ForStmt& /*stmt*/) { return std::nullopt; }

}  // namespace zorva::compiler
