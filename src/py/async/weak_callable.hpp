#pragma once
// A Python callable made once for a C++ object that an event loop calls back
// (a socket's reader, a future's done-callback): it holds only a weak
// reference, so the loop's registration does not keep the object alive, and
// a call that comes after the object is gone does nothing.
#include <Python.h>

#include <memory>
#include <new>

namespace zorva::py::async {

// `def` is called with a capsule named `name` as its self; weak_target reads
// the object back from it. New reference, or null with a Python exception set.
template <class T>
PyObject* weak_callable(PyMethodDef* def, const char* name, const std::shared_ptr<T>& target) {
    auto* holder = new (std::nothrow) std::weak_ptr<T>(target);
    if (holder == nullptr) return PyErr_NoMemory();
    PyObject* capsule = PyCapsule_New(holder, name, [](PyObject* self) {
        delete static_cast<std::weak_ptr<T>*>(PyCapsule_GetPointer(self, PyCapsule_GetName(self)));
    });
    if (capsule == nullptr) {
        delete holder;
        return nullptr;
    }
    PyObject* fn = PyCFunction_New(def, capsule);
    Py_DECREF(capsule);
    return fn;
}

// The object behind a weak_callable's self, or null once it is gone.
template <class T>
std::shared_ptr<T> weak_target(PyObject* capsule, const char* name) {
    auto* holder = static_cast<std::weak_ptr<T>*>(PyCapsule_GetPointer(capsule, name));
    return holder != nullptr ? holder->lock() : nullptr;
}

}  // namespace zorva::py::async
