// The compiler's constructs: the units of src/core that include the compiler themselves.
#include "core.hpp"

#include "core/ir/compiler/compiler.hpp"
