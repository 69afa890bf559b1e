#pragma once
// How runtime threads touch the interpreter.
//
// - A runtime thread takes the interpreter lock only through enter_python(),
//   which refuses once the interpreter has begun to shut down: the module's
//   exit hook closes the gate (waiting for the threads inside it) before the
//   interpreter finalises, so no runtime thread ever blocks on, or is killed
//   by, a finalising interpreter.
// - A reference dropped on a thread that does not hold the interpreter lock is
//   not released there: it goes onto one process-wide list of pending
//   releases, emptied the next time the module holds the lock on any thread
//   (and soon after by the interpreter's pending-call mechanism).
// - After the gate has closed, references are left alone: the process is
//   ending and the interpreter may already be gone.
#include <Python.h>

#include <cstddef>
#include <optional>
#include <utility>

namespace zorva::py::async {

// An owned reference that may be dropped on any thread.
class PyRef {
public:
    PyRef() noexcept = default;
    // Takes over a new reference (may be null).
    static PyRef steal(PyObject* object) noexcept { return PyRef(object); }
    // Takes a new reference to a borrowed object; needs the interpreter lock.
    static PyRef borrow(PyObject* object) noexcept {
        Py_XINCREF(object);
        return PyRef(object);
    }

    PyRef(PyRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    PyRef& operator=(PyRef&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    PyRef(const PyRef&) = delete;
    PyRef& operator=(const PyRef&) = delete;
    ~PyRef() { reset(); }

    PyObject* get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // Hands the reference to the caller.
    PyObject* release() noexcept { return std::exchange(object_, nullptr); }
    // Drops the reference: at once when this thread holds the interpreter
    // lock, else through the pending-release list.
    void reset() noexcept;

private:
    explicit PyRef(PyObject* object) noexcept : object_(object) {}
    PyObject* object_ = nullptr;
};

// Queues a reference for release under the interpreter lock. Any thread; no
// lock needed.
void release_later(PyObject* object) noexcept;

// Releases every queued reference. Needs the interpreter lock. Returns how many.
std::size_t drain_releases() noexcept;

std::size_t pending_releases() noexcept;

// The interpreter lock held by a runtime thread; released on destruction.
class PythonLease {
public:
    PythonLease(PythonLease&& other) noexcept
        : state_(other.state_), active_(std::exchange(other.active_, false)) {}
    PythonLease& operator=(PythonLease&&) = delete;
    PythonLease(const PythonLease&) = delete;
    ~PythonLease();

private:
    friend std::optional<PythonLease> enter_python() noexcept;
    explicit PythonLease(PyGILState_STATE state) noexcept : state_(state), active_(true) {}
    PyGILState_STATE state_;
    bool active_;
};

// Takes the interpreter lock from any thread, or returns nothing when the
// interpreter is shutting down. Drains the pending releases on the way in.
std::optional<PythonLease> enter_python() noexcept;

// Whether the gate has closed (the interpreter is shutting down).
bool python_closed() noexcept;

// Closes the gate for good. Called with the interpreter lock held (by the exit
// hook); releases the lock while it waits for threads inside the gate.
void close_python_access() noexcept;

}  // namespace zorva::py::async
