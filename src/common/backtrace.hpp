#pragma once
// The call stack of the calling thread as text, for the diagnostics that the
// debug switches print to standard error. Never fails; frames it cannot name are
// written by address.
#include <string>

namespace zorva {

// One frame per line, innermost first, the last line ending without a break.
std::string current_backtrace();

}  // namespace zorva
