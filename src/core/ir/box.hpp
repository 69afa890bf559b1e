#pragma once
// The IR's boxed members use the one owning box of the tree types.
#include "common/box.hpp"

namespace zorva::ir {

using ::zorva::Box;

}  // namespace zorva::ir
