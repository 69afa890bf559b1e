#pragma once
// Functions and methods: a C++ function bound to a Signature becomes a
// Python callable whose docstring starts with that signature, so
// `inspect.signature` reports it.
//
//   Ref to_json(PyObject* self, const py::CallArgs& call);   // the body
//   const py::Signature kToJson{"to_json($self)"};
//   py::method<&to_json>(kToJson, "Serialise the schema.")   // in a ClassSpec
//   py::function<&compile>(kCompile, "...")                   // a module function
//
// The body receives the bound object (the module for a module function, the
// instance for a method, null for a static method) and the call's arguments,
// which it binds with its Signature. It returns a Ref or any value
// `to_python` converts (void returns None); it reports failure by throwing
// (Raised after setting a Python exception, or any C++ exception).
#include "py/bind/convert.hpp"
#include "py/bind/guard.hpp"
#include "py/bind/signature.hpp"

#include <string_view>
#include <type_traits>

namespace zorva::py {

using FastcallFunction = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

struct Callable {
    Callable(const Signature* signature, std::string_view doc, FastcallFunction function, int extra_flags) noexcept
        : signature(signature), doc(doc), function(function), extra_flags(extra_flags) {}

    const Signature* signature;
    std::string_view doc;  // the docstring after the signature
    FastcallFunction function;
    int extra_flags;  // 0, METH_STATIC or METH_CLASS

    // The method definition, built once and kept for the life of the process
    // (function objects point at it).
    PyMethodDef* definition() const;

private:
    mutable PyMethodDef* definition_ = nullptr;
};

template <auto F>
PyObject* fastcall_thunk(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&]() -> Ref {
        const CallArgs call = CallArgs::from_vector(args, nargs, kwnames);
        if constexpr (std::is_void_v<decltype(F(self, call))>) {
            F(self, call);
            return Ref::borrow(Py_None);
        } else {
            return to_python(F(self, call));
        }
    });
}

// A module-level function; F(PyObject* module, const CallArgs&).
template <auto F>
Callable function(const Signature& signature, std::string_view doc = {}) {
    return Callable{&signature, doc, &fastcall_thunk<F>, 0};
}
// An instance method; F(PyObject* self, const CallArgs&).
template <auto F>
Callable method(const Signature& signature, std::string_view doc = {}) {
    return Callable{&signature, doc, &fastcall_thunk<F>, 0};
}
// A static method; F(PyObject* /* null */, const CallArgs&).
template <auto F>
Callable static_method(const Signature& signature, std::string_view doc = {}) {
    return Callable{&signature, doc, &fastcall_thunk<F>, METH_STATIC};
}

// A new function object bound to `module`, whose __module__ is the module's name.
Ref make_function(const Callable& callable, PyObject* module);

// Keeps `text` for the life of the process (names and docstrings that
// interpreter objects point at) and returns it NUL-terminated.
const char* keep_text(std::string text);

}  // namespace zorva::py
