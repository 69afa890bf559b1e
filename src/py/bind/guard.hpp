#pragma once
// The boundary between C++ bindings and the C API: C++ exceptions never
// cross into the interpreter, and the interpreter lock is released only in
// scoped blocks.
#include "py/bind/ref.hpp"

#include <type_traits>

namespace zorva::py {

// Sets a Python exception for the C++ exception being handled: Raised leaves
// the already-set exception, std::bad_alloc becomes MemoryError, any other
// exception a SystemError carrying its message. Call only inside a catch block.
void set_error_from_current_exception() noexcept;

// Runs `f` at an entry point that returns an object: its PyObject* (new
// reference) or Ref result is returned; a thrown exception becomes a raised
// Python exception and a null result.
template <class F>
PyObject* guard(F&& f) noexcept {
    try {
        if constexpr (std::is_same_v<std::invoke_result_t<F>, Ref>) {
            return f().release();
        } else {
            return f();
        }
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

// The same for entry points that return 0 on success and -1 on failure.
template <class F>
int guard_status(F&& f) noexcept {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            f();
            return 0;
        } else {
            return f();
        }
    } catch (...) {
        set_error_from_current_exception();
        return -1;
    }
}

// Releases the interpreter lock for the lifetime of the object. Nothing in
// its scope may touch Python objects.
class ReleaseGil {
public:
    ReleaseGil() noexcept : state_(PyEval_SaveThread()) {}
    ~ReleaseGil() { PyEval_RestoreThread(state_); }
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
    ~AcquireGil() { PyGILState_Release(state_); }
    AcquireGil(const AcquireGil&) = delete;
    AcquireGil& operator=(const AcquireGil&) = delete;

private:
    PyGILState_STATE state_;
};

}  // namespace zorva::py
