/*
 * Lets Python count the outcome of a query compilation in the worker metrics. Registration builds
 * a function object from a static method table and adds it to the module; each later call checks
 * its one argument and passes it to workers::record_compile_result. Failures on either path end as
 * a Python exception.
 */
#include "py/metrics.hpp"

#include "py/frame/registry.hpp"
#include "py/steps.hpp"
#include "workers/metrics.hpp"

namespace zorva::py {

namespace {

PyObject* record_query_compile_result(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"success", nullptr};
    PyObject* success = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:record_query_compile_result", const_cast<char**>(keywords),
                                     &success)) {
        return nullptr;
    }
    // Parsed as a plain object and checked here, because the "p" format would accept a value of
    // any type by its truth.
    if (!PyBool_Check(success)) {
        return PyErr_Format(PyExc_TypeError, "record_query_compile_result() argument 'success' must be bool, not %.200s",
                            Py_TYPE(success)->tp_name);
    }
    // A C++ exception must not unwind through the interpreter's C frames.
    try {
        // Python has just two bool objects, so identity decides.
        workers::record_compile_result(success == Py_True);
    } catch (const std::exception& e) {
        return PyErr_Format(PyExc_RuntimeError, "%s", e.what());
    }
    Py_RETURN_NONE;
}

// Python keeps a pointer to this table, which therefore has static storage. The text before "--"
// becomes the function's signature for introspection.
PyMethodDef record_query_compile_result_def = {
    "record_query_compile_result",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(record_query_compile_result)),
    METH_VARARGS | METH_KEYWORDS,
    "record_query_compile_result(success)\n--\n\n"
    "Records a compile-stage outcome in `zorva_queries_total` under the stage \"compile\".\n\n"
    "The Python client's query-serving compile path calls it right after its own\n"
    "compile call; the bare compile function does not, since tooling calls that too.",
};

}  // namespace

int add_record_query_compile_result(PyObject* module) {
    return guard_status([&] {
        PyObject* name = PyModule_GetNameObject(module);
        if (name == nullptr) throw Raised{};
        PyObject* fn = PyCFunction_NewEx(&record_query_compile_result_def, nullptr, name);
        // The function holds its own reference to the module name, so this one is dropped before
        // the check, on success and failure alike.
        Py_DECREF(name);
        if (fn == nullptr) throw Raised{};
        const Ref owned = Ref::steal(fn);
        add_object(module, owned.get());
    });
}

int register_record_query_compile_result(PyObject* module) { return add_record_query_compile_result(module); }

}  // namespace zorva::py
