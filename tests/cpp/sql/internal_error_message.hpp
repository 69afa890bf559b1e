#pragma once
// The message of the internal error a write ends with.
#include <string>

#include "core/error/internal_error.hpp"

namespace zorva::testing {

// "(no error)" when `write` returns.
std::string message_of(auto&& write) {
    try {
        write();
    } catch (const error::InternalError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace zorva::testing
