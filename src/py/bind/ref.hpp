#pragma once
// Owning references to Python objects and the C++ side of Python's error
// indicator. Every binding in src/py is written against these.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <string_view>
#include <utility>

namespace zorva::py {

// The interpreter ends a daemon thread that takes its lock back while it
// finalises (pthread_exit, which unwinds the thread's stack like an
// exception), and that may happen inside any call into Python. The
// destructors that would touch Python on the way out must not: the thread no
// longer holds the lock, and the finalising thread uses the objects at the
// same time. They leave their references behind instead, as the
// interpreter's own C frames do.
namespace exit_watch {
// Set by an exit hook of the module, before the interpreter finalises; only a
// cheap first test of the destructors below.
inline std::atomic<bool> exiting{false};
// Whether this thread is being ended: the interpreter finalises and this
// thread does not hold its lock.
bool thread_ending() noexcept;
inline bool thread_may_touch_python() noexcept {
    return !exiting.load(std::memory_order_relaxed) || !thread_ending();
}
}  // namespace exit_watch

// Thrown after a Python exception has been set (the error indicator is set).
// Entry points catch it with `guard` and return the C API's failure value.
struct Raised {};

// Throws Raised when a C API call reported failure.
inline void check(int rc) {
    if (rc < 0) throw Raised{};
}

// One strong reference, released on destruction.
class Ref {
public:
    Ref() noexcept = default;
    Ref(const Ref& other) noexcept : obj_(other.obj_) { Py_XINCREF(obj_); }
    Ref(Ref&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(obj_, other.obj_);
        return *this;
    }
    ~Ref() {
        if (obj_ != nullptr && exit_watch::thread_may_touch_python()) Py_DECREF(obj_);
    }

    // Takes over a new reference (may be null).
    static Ref steal(PyObject* obj) noexcept { return Ref(obj); }
    // Adds a reference to a borrowed one (may be null).
    static Ref borrow(PyObject* obj) noexcept {
        Py_XINCREF(obj);
        return Ref(obj);
    }
    // Takes over the result of a C API call that returns a new reference or
    // null with an exception set; throws Raised on null.
    static Ref checked(PyObject* obj) {
        if (obj == nullptr) throw Raised{};
        return Ref(obj);
    }

    PyObject* get() const noexcept { return obj_; }
    // Gives the reference away (to a C API call that steals, or as a return value).
    PyObject* release() noexcept { return std::exchange(obj_, nullptr); }
    explicit operator bool() const noexcept { return obj_ != nullptr; }

private:
    explicit Ref(PyObject* obj) noexcept : obj_(obj) {}
    PyObject* obj_ = nullptr;
};

// Takes the currently raised exception (normalised, with its traceback) off
// the error indicator. Null when nothing is raised.
Ref fetch_error() noexcept;

// Raises `exc`, an exception instance, as the current exception: sets the
// error indicator and chains the exception being handled as its context, as
// a Python `raise` does. A non-exception becomes a TypeError.
void set_error(const Ref& exc) noexcept;

// Adds a PEP 678 note to the raised exception. If that fails the original
// exception stays raised, without the note.
void add_note_to_raised(std::string_view note) noexcept;

// Sets an exception of `type` with a UTF-8 message.
void set_error(PyObject* type, std::string_view message) noexcept;

// Sets and throws.
[[noreturn]] void raise(PyObject* type, std::string_view message);

// For broken invariants of the bindings themselves.
[[noreturn]] void raise_internal(std::string_view reason);

}  // namespace zorva::py
