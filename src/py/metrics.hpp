#pragma once
// The Python face of the query metrics: the one recording function that the
// Python client calls itself.
#include <Python.h>

namespace zorva::py {

// Adds `record_query_compile_result` to the module: appends its name to
// `__all__` (creating the list when absent) and sets the attribute. Returns 0,
// or -1 with a Python exception set.
int add_record_query_compile_result(PyObject* module);

}  // namespace zorva::py
