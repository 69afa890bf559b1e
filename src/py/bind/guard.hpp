#pragma once
// The boundary between C++ bindings and the C API: C++ exceptions never
// cross into the interpreter, and the interpreter lock is released only in
// scoped blocks.
#include "py/bind/ref.hpp"

#include <exception>
#include <type_traits>

namespace zorva::py {

// Sets a Python exception for the C++ exception being handled: Raised leaves
// the already-set exception, std::bad_alloc and std::length_error (a size no
// allocation can have, such as a sequence's __len__ of sys.maxsize) become
// MemoryError, any other exception a SystemError carrying its message. Call
// only inside a catch block.
void set_error_from_current_exception() noexcept;

// While the interpreter finalises, a daemon thread that takes its lock back
// is ended by the interpreter with pthread_exit, which unwinds the thread's
// stack like an exception, one that is no C++ exception. Every catch-all on a
// Python thread rethrows it (`if (foreign_unwinding()) throw;`): swallowing it
// aborts the process, and the thread no longer holds the lock that turning
// it into a Python exception would need. Inside a catch-all, the exception
// being handled is a foreign one exactly when there is no current C++
// exception to point to.
inline bool foreign_unwinding() noexcept { return std::current_exception() == nullptr; }

// Whether the interpreter has begun to finalise.
bool interpreter_finalizing() noexcept;

// Registers, once per process, the exit hook that sets exit_watch::exiting
// (ref.hpp). Throws Raised when it cannot be registered.
void watch_interpreter_exit();

// Runs `f` at an entry point that returns an object: its PyObject* (new
// reference) or Ref result is returned; a thrown exception becomes a raised
// Python exception and a null result.
template <class F>
PyObject* guard(F&& f) {
    try {
        if constexpr (std::is_same_v<std::invoke_result_t<F>, Ref>) {
            return f().release();
        } else {
            return f();
        }
    } catch (...) {
        if (foreign_unwinding()) throw;
        set_error_from_current_exception();
        return nullptr;
    }
}

// The same for entry points that return 0 on success and -1 on failure.
template <class F>
int guard_status(F&& f) {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            f();
            return 0;
        } else {
            return f();
        }
    } catch (...) {
        if (foreign_unwinding()) throw;
        set_error_from_current_exception();
        return -1;
    }
}

// Releases the interpreter lock for the lifetime of the object. Nothing in
// its scope may touch Python objects.
//
// A thread that comes back while the interpreter finalises (a daemon thread:
// the others were joined before), other than the thread that finalises it,
// waits for the process to end instead of taking the lock: the interpreter
// would end it in the middle of the C++ frames that called it. Finalisation
// may begin between the test and the taking of the lock; the interpreter then
// ends the thread from the destructor, which must let that unwinding pass.
class ReleaseGil {
public:
    ReleaseGil() noexcept : state_(PyEval_SaveThread()) {}
    ~ReleaseGil() noexcept(false);
    ReleaseGil(const ReleaseGil&) = delete;
    ReleaseGil& operator=(const ReleaseGil&) = delete;

private:
    PyThreadState* state_;
};

// Runs `f` without the interpreter lock and returns its result.
template <class F>
auto without_gil(F&& f) -> std::invoke_result_t<F> {
    ReleaseGil released;
    return f();
}

// Holds the interpreter lock for the lifetime of the object, from any thread,
// whether or not the thread already holds it.
class AcquireGil {
public:
    AcquireGil() noexcept : state_(PyGILState_Ensure()) {}
    ~AcquireGil() {
        if (exit_watch::thread_may_touch_python()) PyGILState_Release(state_);
    }
    AcquireGil(const AcquireGil&) = delete;
    AcquireGil& operator=(const AcquireGil&) = delete;

private:
    PyGILState_STATE state_;
};

}  // namespace zorva::py
