// Registration steps whose bindings are not built yet: each adds nothing.
// The binding that builds a step deletes its definition here and defines the
// function in its own file.
#include "py/steps.hpp"

namespace zorva::py {

int register_hydrate(PyObject*) { return 0; }

}  // namespace zorva::py
