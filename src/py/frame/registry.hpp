#pragma once
// How names enter the module zorva._core. Everything goes through add_name,
// which appends the name to __all__ before setting the attribute, so __all__
// lists every name in the order the registration steps add them.
#include "py/bind/bind.hpp"

#include <span>
#include <string_view>

namespace zorva::py {

// Appends `name` to the module's __all__ (created as an empty list when
// absent), then sets the attribute `name` to `value`. Throws Raised.
void add_name(PyObject* module, std::string_view name, PyObject* value);

// Adds a class or function object under its own __name__.
void add_object(PyObject* module, PyObject* value);

// Adds a new function object for `callable` under its name.
void add_function(PyObject* module, const Callable& callable);

// Creates Class<Tag> on first use (the same class object for every later
// module object) and adds it under its class name.
template <class Tag>
void add_class(PyObject* module, const ClassSpec& spec) {
    add_object(module, reinterpret_cast<PyObject*>(Class<Tag>::ensure(spec)));
}

// One step of the module's initialisation: returns 0, or -1 with the step's
// exception set.
struct RegistrationStep {
    const char* what;
    int (*run)(PyObject* module);
};

// Runs the steps in order and stops at the first that fails; returns 0, or
// -1 with that step's exception set. Names added before the failure stay on
// the module object, which the import system then discards.
int run_registration(PyObject* module, std::span<const RegistrationStep> steps) noexcept;

}  // namespace zorva::py
