// Test-only module: the cache functions, RowSet and the invalidation workers
// built from the same sources as zorva._core, beside readers of the cache
// metrics, which zorva._core records but never exposes. This module has its
// own copy of the process-wide metrics, cache slot and runtime, so what it
// counts is what its own functions did.
#include <string>

#include "py/bind/bind.hpp"
#include "py/frame/exceptions.hpp"
#include "py/frame/registry.hpp"
#include "py/steps.hpp"
#include "workers/metrics.hpp"

namespace py = zorva::py;
namespace workers = zorva::workers;

namespace {

std::uint64_t counter_value(workers::CounterFamily& family, const std::string& outcome) {
    const auto snapshot = family.snapshot();
    for (const auto& sample : snapshot.samples) {
        if (sample.labels == std::vector<std::string>{outcome}) return sample.value;
    }
    return 0;
}

const py::Signature kCacheRequests{"cache_requests(outcome)"};

// zorva_cache_requests_total{outcome}
std::uint64_t cache_requests(PyObject*, const py::CallArgs& call) {
    auto [outcome] = kCacheRequests.bind(call, py::text);
    return counter_value(workers::cache_requests_total(), outcome);
}

const py::Signature kCacheInvalidations{"cache_invalidations(outcome)"};

// zorva_cache_invalidations_total{outcome}
std::uint64_t cache_invalidations(PyObject*, const py::CallArgs& call) {
    auto [outcome] = kCacheInvalidations.bind(call, py::text);
    return counter_value(workers::cache_invalidations_total(), outcome);
}

int exec_module(PyObject* module) {
    if (py::register_cache(module) < 0 || py::register_row_set(module) < 0 || py::register_workers(module) < 0) {
        return -1;
    }
    return py::guard_status([&] {
        PyObject* error_class = py::cache_error_class();
        if (error_class == nullptr) throw py::Raised{};
        py::add_object(module, error_class);
        static const py::Callable functions[] = {
            py::function<&cache_requests>(kCacheRequests),
            py::function<&cache_invalidations>(kCacheInvalidations),
        };
        for (const auto& fn : functions) py::add_function(module, fn);
    });
}

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "cache_native", "", 0, nullptr, slots, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_cache_native(void) { return PyModuleDef_Init(&module_def); }
