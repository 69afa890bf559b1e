// The one path by which names enter the module, and the step runner.
#include "py/frame/registry.hpp"

#include <fmt/format.h>

namespace zorva::py {

// Duplicates are not detected: adding a name twice replaces the attribute but lists the name twice
// in __all__. If setting the attribute fails, the name stays listed.
void add_name(PyObject* module, std::string_view name, PyObject* value) {
    Ref key = to_python(name);
    PyObject* dict = PyModule_GetDict(module);  // borrowed
    if (dict == nullptr) throw Raised{};
    Ref all = Ref::borrow(PyDict_GetItemWithError(dict, Ref::checked(PyUnicode_FromString("__all__")).get()));
    if (!all) {
        // A null lookup means either a failure or a missing __all__; only a pending exception
        // tells them apart.
        if (PyErr_Occurred()) throw Raised{};
        all = Ref::checked(PyList_New(0));
        check(PyDict_SetItemString(dict, "__all__", all.get()));
    }
    check(PyList_Append(all.get(), key.get()));
    check(PyObject_SetAttr(module, key.get(), value));
}

void add_object(PyObject* module, PyObject* value) {
    Ref name = Ref::checked(PyObject_GetAttrString(value, "__name__"));
    add_name(module, TextConverter{}(name.get()), value);
}

void add_function(PyObject* module, const Callable& callable) {
    Ref fn = make_function(callable, module);
    add_object(module, fn.get());
}

int run_registration(PyObject* module, std::span<const RegistrationStep> steps) noexcept {
    for (const RegistrationStep& step : steps) {
        const int rc = step.run(module);
        // A pending exception counts as failure even when the step returned 0. A negative code
        // without one gets a SystemError naming the step, so the caller finds an exception behind
        // the -1.
        if (rc < 0 || PyErr_Occurred()) {
            if (!PyErr_Occurred()) {
                set_error(PyExc_SystemError,
                          fmt::format("internal error: registration step '{}' failed without an exception", step.what));
            }
            return -1;
        }
    }
    return 0;
}

}  // namespace zorva::py
