/*
 * Builds a DebugSwitches by putting three environment variables through one shared test, afresh on
 * each call.
 */
#include "core/ir/compiler/debug_switches.hpp"

#include <cstdlib>

#include "common/text/utf8.hpp"

namespace zorva::compiler {
namespace {

bool switched_on(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives null, so that is tested first; a value of "0" still counts as on.
    return value != nullptr && text::is_utf8(value);
}

}  // namespace

DebugSwitches DebugSwitches::from_environment() {
    return DebugSwitches{.trace_field_errors = switched_on("ZORVA_DBG_FIELD_ERR"),
                         .trace_subjects = switched_on("ZORVA_DBG_SUBJ"),
                         .every_update_accepted = switched_on("ZORVA_DBG_FORUPD")};
}

}  // namespace zorva::compiler
