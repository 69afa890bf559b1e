// The extension module zorva._core: multi-phase initialisation with one
// execution step that fills the module in a fixed order.
#include "py/bind/bind.hpp"
#include "py/frame/exceptions.hpp"
#include "py/frame/registry.hpp"
#include "py/steps.hpp"

#include <array>

namespace zorva::py {

int register_version(PyObject* module) {
    // The temporary holding the string lives until the end of the full expression, so the pointer
    // from get() stays valid for the whole of add_name.
    return guard_status([&] { add_name(module, "__version__", to_python("0.7.0").get()); });
}

int register_exception_classes(PyObject* module) {
    return guard_status([&] {
        // Both classes are fetched while the list is built, before either is added; the list's
        // order is the order in which they are added.
        for (PyObject* cls : {cache_error_class(), pgcon_error_class()}) {
            // Raised carries no error of its own: the Python exception must already be set when it
            // is thrown.
            if (cls == nullptr) throw Raised{};
            add_object(module, cls);
        }
    });
}

namespace {

// The order of this table is the order of the module's __all__.
constexpr std::array kSteps{
    RegistrationStep{"__version__", &register_version},
    RegistrationStep{"exception classes", &register_exception_classes},
    RegistrationStep{"schema classes", &register_schema_classes},
    RegistrationStep{"CompiledQuery", &register_compiled_query},
    RegistrationStep{"compile functions", &register_compile_functions},
    RegistrationStep{"record_query_compile_result", &register_record_query_compile_result},
    RegistrationStep{"export_schema", &register_export_schema},
    RegistrationStep{"validate_schema_types", &register_validate_schema_types},
    RegistrationStep{"standard library functions", &register_stdlib},
    RegistrationStep{"migration files", &register_migration_files},
    RegistrationStep{"diff classes", &register_diff_classes},
    RegistrationStep{"diff functions", &register_diff_functions},
    RegistrationStep{"compile_fill_expr", &register_compile_fill_expr},
    RegistrationStep{"diff functions with renames and fills", &register_diff_fill_functions},
    RegistrationStep{"clear_query_cache", &register_clear_query_cache},
    RegistrationStep{"cache", &register_cache},
    RegistrationStep{"RowSet", &register_row_set},
    RegistrationStep{"hydration", &register_hydrate},
    RegistrationStep{"runtime configuration", &install_runtime_configuration_step},
    RegistrationStep{"database API", &register_pgcon},
    RegistrationStep{"migrations", &register_migrate},
    RegistrationStep{"introspection", &register_introspect},
    RegistrationStep{"embeddings", &register_providers},
    RegistrationStep{"cache invalidation workers", &register_workers},
};

// The execution step named by both slot tables. It returns 0 on success and -1 with a Python
// exception set, as the interpreter expects of a Py_mod_exec function.
int exec_core(PyObject* module) {
    if (!PyModule_Check(module)) {
        PyErr_Format(PyExc_TypeError, "expected a module, got '%.200s'", Py_TYPE(module)->tp_name);
        return -1;
    }
    // Comes before the registration, so a failure here ends the import with nothing yet added to
    // the module.
    if (guard_status([] { watch_interpreter_exit(); }) != 0) return -1;
    return run_registration(module, kSteps);
}

// Every class and function object is process-wide, so the module cannot be
// loaded into several interpreters, and it relies on the interpreter lock.
PyModuleDef_Slot core_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_core)},
#ifdef Py_mod_multiple_interpreters
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
#endif
#ifdef Py_mod_gil
    {Py_mod_gil, Py_MOD_GIL_USED},
#endif
    {0, nullptr},
};

// The fields are positional. The size 0 means no per-module state, and multi-phase initialisation
// does not accept a negative one. The method table is null because the steps add the functions,
// and the last three are null because there is no state to traverse, clear or free.
PyModuleDef core_module = {
    PyModuleDef_HEAD_INIT, "_core", "", 0, nullptr, core_slots, nullptr, nullptr, nullptr,
};

#ifdef PyMODEXPORT_FUNC
// The module-export hook of newer interpreters: the same definition as slots.
PyModuleDef_Slot core_export_slots[] = {
    {Py_mod_name, const_cast<char*>("_core")},
    {Py_mod_doc, const_cast<char*>("")},
    {Py_mod_exec, reinterpret_cast<void*>(&exec_core)},
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {Py_mod_gil, Py_MOD_GIL_USED},
    {0, nullptr},
};
#endif

}  // namespace

}  // namespace zorva::py

// The name must be PyInit_ followed by the module's last name component, or the import does not
// find it. This only hands over the definition; the interpreter creates the module and then runs
// exec_core.
PyMODINIT_FUNC PyInit__core(void) { return PyModuleDef_Init(&zorva::py::core_module); }

#ifdef PyMODEXPORT_FUNC
// Exists only where the Python headers define PyMODEXPORT_FUNC. The returned table has static
// storage, so it remains valid after the call. Its entries repeat core_module and core_slots, so a
// change to the name, the execution step or the interpreter and lock settings has to be made in
// both.
PyMODEXPORT_FUNC PyModExport__core(void) { return zorva::py::core_export_slots; }
#endif
