// The extension module zorva._core: multi-phase initialisation with one
// execution step that fills the module in a fixed order.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {

// Appends `name` to __all__ and sets the attribute; the one way names enter the module.
int add_name(PyObject* module, const char* name, PyObject* value) {
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (all == nullptr) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
        PyErr_Clear();
        all = PyList_New(0);
        if (all == nullptr) return -1;
        if (PyModule_AddObjectRef(module, "__all__", all) < 0) {
            Py_DECREF(all);
            return -1;
        }
    }
    PyObject* py_name = PyUnicode_FromString(name);
    int rc = py_name == nullptr ? -1 : PyList_Append(all, py_name);
    Py_XDECREF(py_name);
    Py_DECREF(all);
    if (rc < 0) return -1;
    return PyModule_AddObjectRef(module, name, value);
}

int exec_core(PyObject* module) {
    if (!PyModule_Check(module)) {
        PyErr_Format(PyExc_TypeError, "expected a module, got %.200s", Py_TYPE(module)->tp_name);
        return -1;
    }
    PyObject* version = PyUnicode_FromString("0.7.0");
    if (version == nullptr) return -1;
    const int rc = add_name(module, "__version__", version);
    Py_DECREF(version);
    return rc;
}

PyModuleDef_Slot core_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_core)},
    {0, nullptr},
};

PyModuleDef core_module = {
    PyModuleDef_HEAD_INIT, "_core", "", 0, nullptr, core_slots, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__core(void) { return PyModuleDef_Init(&core_module); }
