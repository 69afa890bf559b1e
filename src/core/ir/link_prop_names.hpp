#pragma once
// Appends the link-property names of the value set not yet in `names`, left side
// of a union first, through assertions.
#include <string>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::ir {

void collect_link_prop_names(const IrMultiLinkValues& values, std::vector<std::string>& names);

}  // namespace zorva::ir
