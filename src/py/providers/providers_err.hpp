#pragma once
// A provider's error as the Python exception users see:
// RuntimeError("model provider request failed: {}") around the error's text.
#include "providers/error.hpp"
#include "py/bind/ref.hpp"

namespace zorva::py {

// A new exception instance. Needs the interpreter lock; throws Raised when
// the instance cannot be made.
Ref providers_err(const providers::Error& error);

// The same exception, raised: sets it and throws Raised.
[[noreturn]] void raise_providers_err(const providers::Error& error);

}  // namespace zorva::py
