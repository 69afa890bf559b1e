// Step 11 of the module's initialisation: hand the runtime configuration
// (multi-threaded scheduler, I/O and timer drivers, the runtime's default
// thread counts) to the asyncio bridge. The runtime itself is built lazily on
// the first awaitable call, so importing the module starts no thread.
#include "py/async/bridge.hpp"
#include "py/steps.hpp"

namespace zorva::py {

int install_runtime_configuration_step(PyObject*) {
    async::install_runtime_config();
    return 0;
}

}  // namespace zorva::py
