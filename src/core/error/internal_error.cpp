/*
 * Turns a broken invariant into an exception that carries a fixed prefix and the reason.
 */
#include "core/error/internal_error.hpp"

#include <string>

namespace zorva::error {

void unreachable(std::string_view reason) {
    std::string message = "internal error: entered unreachable code: ";
    message += reason;
    throw InternalError(message);
}

}  // namespace zorva::error
