#pragma once
// Owning references to Python objects and the C++ side of Python's error
// indicator. Every binding in src/py is written against these.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string_view>
#include <utility>

namespace zorva::py {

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
    ~Ref() { Py_XDECREF(obj_); }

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
