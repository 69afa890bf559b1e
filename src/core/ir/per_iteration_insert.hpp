#pragma once
// The insert bound in `ctes` that the append links and that must run once per
// iteration of a loop (an append of a step without link properties naming an
// insert with an id default and no appends of its own); null otherwise. The
// compiler accepts a loop body by it and the writer runs the body by it.
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::ir {

const IrInsert* per_iteration_insert(const IrMultiLinkMutation& append, const std::vector<IrCteDef>& ctes);

}  // namespace zorva::ir
