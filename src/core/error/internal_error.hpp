#pragma once
// A broken internal invariant: a state the code that produced it promised never to
// reach. It is not a user error; it ends the operation that met it.
#include <stdexcept>
#include <string_view>

namespace zorva::error {

class InternalError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Throws InternalError with "internal error: entered unreachable code: " followed by
// the fixed reason.
[[noreturn]] void unreachable(std::string_view reason);

}  // namespace zorva::error
