// Test-only module: the step and statement splitting of migration bodies,
// which zorva._core does not expose, so that the Python tests can check what
// applying a migration will run.
#include "core/migration/steps.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"

#include <string>

namespace py = zorva::py;

namespace {

const py::Signature kParseSteps{"parse_steps(body)"};

// [(transactional, sql), ...]
py::Ref parse_steps(PyObject*, const py::CallArgs& call) {
    auto [body] = kParseSteps.bind(call, py::text);
    return py::list_of(zorva::migration::parse_steps(body), [](const zorva::migration::Step& step) {
        return py::to_python(std::pair{step.transactional, step.sql});
    });
}

const py::Signature kSplitStatements{"split_statements(sql)"};

py::Ref split_statements(PyObject*, const py::CallArgs& call) {
    auto [sql] = kSplitStatements.bind(call, py::text);
    return py::to_python(zorva::migration::split_statements(sql));
}

int exec_module(PyObject* module) {
    return py::guard_status([&] {
        static const py::Callable functions[] = {
            py::function<&parse_steps>(kParseSteps),
            py::function<&split_statements>(kSplitStatements),
        };
        for (const auto& fn : functions) py::add_function(module, fn);
    });
}

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "migration_native", "", 0, nullptr, slots, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_migration_native(void) { return PyModuleDef_Init(&module_def); }
