// Stops the process-wide runtime once the last test has run. Its workers would
// otherwise still be running at exit, and one that completes a future made by
// asio::use_future signals Asio's system_context while static destruction is
// tearing that context down.
#include <gtest/gtest.h>

#include <chrono>

#include "runtime/runtime.hpp"

namespace {

class StopGlobalRuntime : public ::testing::Environment {
public:
    // GoogleTest tears environments down once, after the last repetition.
    void TearDown() override { zorva::runtime::shutdown_global(std::chrono::seconds(10)); }
};

[[maybe_unused]] const ::testing::Environment* const kStopGlobalRuntime =
    ::testing::AddGlobalTestEnvironment(new StopGlobalRuntime);

}  // namespace
