// Test-only module: the database API (pgcon_connect, PgconPool,
// PgconTransaction, ...), CompiledQuery and RowSet built from the same sources
// as zorva._core, beside a maker of compiled queries over any SQL text (compile
// takes Vexl only) and readers of the query metrics, which zorva._core records
// but never exposes. This module has its own copy of the process-wide metrics
// and runtime, so what it counts is what its own pools did.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/query/compiled_query.hpp"
#include "core/query/derive_shape_id.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/exceptions.hpp"
#include "py/frame/registry.hpp"
#include "py/query/compiled_query.hpp"
#include "py/steps.hpp"
#include "workers/metrics.hpp"

namespace py = zorva::py;
namespace query = zorva::query;
namespace workers = zorva::workers;

namespace {

const py::Signature kCompiledQuery{"compiled_query(sql, param_names=None, *, mutates=False)"};

// A CompiledQuery over `sql` whose result is read as a plain scalar; its
// shape id is derived from the text as the compiler derives it.
py::Ref compiled_query(PyObject*, const py::CallArgs& call) {
    auto [sql, given_names, mutates] = kCompiledQuery.bind(call, py::text, py::opt(py::seq(py::text)), py::boolean);
    auto names = given_names.value_or(std::vector<std::string>{});
    auto record = std::make_shared<query::CompiledQuery>();
    record->shape_id = query::derive_shape_id(sql, zorva::sql::ShapeDescriptor{});
    record->sql = std::move(sql);
    record->param_tuple_types.resize(names.size());
    record->param_names = std::move(names);
    record->mutates = mutates;
    return py::wrap_compiled_query(std::move(record));
}

std::uint64_t sample_value(workers::FamilyBase& family, const std::vector<std::string>& labels) {
    for (const auto& sample : family.snapshot().samples) {
        if (sample.labels == labels) return sample.value;
    }
    return 0;
}

const py::Signature kQueriesTotal{"queries_total(stage, outcome)"};

// zorva_queries_total{stage, outcome}
std::uint64_t queries_total(PyObject*, const py::CallArgs& call) {
    auto [stage, outcome] = kQueriesTotal.bind(call, py::text, py::text);
    return sample_value(workers::queries_total(), {stage, outcome});
}

const py::Signature kQueryErrors{"query_errors(shape, error_class)"};

// zorva_query_errors_total{shape, error_class}
std::uint64_t query_errors(PyObject*, const py::CallArgs& call) {
    auto [shape, error_class] = kQueryErrors.bind(call, py::text, py::text);
    return sample_value(workers::query_errors_total(), {shape, error_class});
}

const py::Signature kQueryDurations{"query_durations(shape, outcome)"};

// The number of times observed in zorva_query_duration_seconds{shape, outcome}.
std::uint64_t query_durations(PyObject*, const py::CallArgs& call) {
    auto [shape, outcome] = kQueryDurations.bind(call, py::text, py::text);
    return sample_value(workers::query_duration_seconds(), {shape, outcome});
}

int exec_module(PyObject* module) {
    if (py::register_compiled_query(module) < 0 || py::register_row_set(module) < 0 ||
        py::register_pgcon(module) < 0) {
        return -1;
    }
    return py::guard_status([&] {
        PyObject* error_class = py::pgcon_error_class();
        if (error_class == nullptr) throw py::Raised{};
        py::add_object(module, error_class);
        static const py::Callable functions[] = {
            py::function<&compiled_query>(kCompiledQuery),
            py::function<&queries_total>(kQueriesTotal),
            py::function<&query_errors>(kQueryErrors),
            py::function<&query_durations>(kQueryDurations),
        };
        for (const auto& fn : functions) py::add_function(module, fn);
    });
}

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "pgcon_native", "", 0, nullptr, slots, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_pgcon_native(void) { return PyModuleDef_Init(&module_def); }
