#pragma once
// The module's own exception classes. Each is created once per process, on
// first use, and every part of the module raises that same class object.
#include "py/bind/ref.hpp"

#include <string_view>

namespace zorva::py {

// Cache storage failures (LMDB, serialization, value encoding).
// Borrowed; null with an exception set if the class cannot be created.
PyObject* cache_error_class() noexcept;

// Misuse of the database API that is not a PostgreSQL response (e.g. a call
// on a transaction that was already committed or rolled back).
PyObject* pgcon_error_class() noexcept;

// Raise one of them with `message` (sets the exception and throws Raised).
[[noreturn]] void raise_cache_error(std::string_view message);
[[noreturn]] void raise_pgcon_error(std::string_view message);

}  // namespace zorva::py
