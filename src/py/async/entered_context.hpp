#pragma once
// The caller's context (contextvars) entered for a scope, so that values
// built or callbacks run there see the caller's context variables. Holding
// the interpreter lock. A context that cannot be entered is passed over (the
// work runs in the current one); one that cannot be left is reported as
// unraisable on `owner`.
#include "py/bind/ref.hpp"

namespace zorva::py::async {

class EnteredContext {
public:
    EnteredContext(PyObject* context, PyObject* owner) noexcept : context_(context), owner_(owner) {
        if (context_ == nullptr) return;
        entered_ = PyContext_Enter(context_) == 0;
        if (!entered_) PyErr_Clear();
    }
    ~EnteredContext() {
        if (!entered_ || !exit_watch::thread_may_touch_python()) return;
        if (PyContext_Exit(context_) != 0) PyErr_WriteUnraisable(owner_);
    }
    EnteredContext(const EnteredContext&) = delete;
    EnteredContext& operator=(const EnteredContext&) = delete;

private:
    PyObject* context_;
    PyObject* owner_;
    bool entered_ = false;
};

}  // namespace zorva::py::async
