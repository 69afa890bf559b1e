#pragma once
// Errors of the PostgreSQL layer become exceptions of the Python package's own
// hierarchy (zorva.exceptions): TransactionSerializationError (40001),
// TransactionDeadlockError (40P01) or QueryError, with the attribute
// `sqlstate` when the server gave one, and `detail` and `constraint_name`
// when it gave those; failures to open a pool become
// ConnectionTimeoutError or ConnectionFailedError. A parameter value that its
// type cannot hold is the one exception: Python's ValueError.
//
// The classes are looked up by name on every call (an ordinary import, answered
// from the interpreter's module table) and called with the message as their
// one argument. When zorva.exceptions cannot be imported or lacks the class,
// the result is a SystemError whose message begins "zorva.exceptions must
// define the core exception hierarchy"; when the class call raises, the
// result is what it raised.
#include <optional>
#include <string>
#include <string_view>

#include "pgcon/error.hpp"
#include "py/async/python_access.hpp"
#include "py/bind/ref.hpp"

namespace zorva::py {

// The exception for a failed database operation (queries, executes, batches,
// transactions, listener statements, introspection, migrations, workers).
// Takes the interpreter lock itself, so any thread may call it; returns null
// only when the interpreter has begun to shut down (or memory ran out before
// the exception could be chosen).
async::PyRef pgcon_err(pgcon::Error error);

// The exception for a failure to open a pool (pgcon_connect), and nothing
// else: ConnectionTimeoutError for the pool's own time-out, otherwise
// ConnectionFailedError; never a `sqlstate`. Same threading contract.
async::PyRef pgcon_connect_err(pgcon::Error error);

// The same, raised: sets the exception and throws Raised. The calling thread
// must hold the interpreter lock.
[[noreturn]] void raise_pgcon_err(pgcon::Error error);
// With a note (PEP 678) added to the exception: what the failure means for
// the caller's data beyond what the message says.
[[noreturn]] void raise_pgcon_err(pgcon::Error error, std::string_view note);
[[noreturn]] void raise_pgcon_connect_err(pgcon::Error error);

// A new instance of zorva.exceptions.<class_name> made with `message`, or the
// exception of the failure to make it (see above). Needs the interpreter lock.
Ref package_exception(const char* class_name, std::string_view message);

// The one class of the choice that is Python's own: a parameter value the
// encoder refused (a finite float beyond float4, NaN or infinity in JSON).
inline constexpr const char* kValueError = "ValueError";

// What pgcon_err chooses, without touching Python.
struct PgconErrorChoice {
    const char* class_name;
    std::string message;
    std::optional<std::string> sqlstate;
    // The server's detail and the constraint it named, set as the
    // attributes `detail` and `constraint_name` when it gave them.
    std::optional<std::string> detail = std::nullopt;
    std::optional<std::string> constraint = std::nullopt;
    std::optional<std::string> note = std::nullopt;
};
PgconErrorChoice choose_pgcon_err(const pgcon::Error& error);
PgconErrorChoice choose_pgcon_connect_err(const pgcon::Error& error);

// Rewrites each "A"."B" of a server message as 'A::B', the form in which the
// rest of the system names schema items; lone quoted names stay as they are.
std::string qualify_quoted_names(std::string_view message);

}  // namespace zorva::py
