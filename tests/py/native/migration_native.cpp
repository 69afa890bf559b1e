// Test-only module: the step and statement splitting of migration bodies,
// which zorva._core does not expose, so that the Python tests can check what
// applying a migration will run; and a live database's snapshot as JSON text,
// which zorva._core keeps opaque, so that tests can compare two databases.
#include "core/diff/db_state_json.hpp"
#include "core/live_state/state_from_catalogue.hpp"
#include "core/migration/steps.hpp"
#include "migrate/catalogue.hpp"
#include "pgcon/pool.hpp"
#include "py/async/bridge.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/pgcon_errors.hpp"

#include <expected>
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

using Snapshot = std::expected<std::string, zorva::pgcon::Error>;

asio::awaitable<Snapshot> snapshot_task(std::string dsn) {
    auto pool = co_await zorva::pgcon::PgPool::connect(std::move(dsn), 1);
    if (!pool) co_return std::unexpected(std::move(pool.error()));
    auto rows = co_await zorva::migrate::read_catalogue(std::move(*pool));
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    co_return zorva::diff::db_state_to_json(zorva::live_state::state_from_catalogue(*rows));
}

const py::Signature kDbStateJson{"db_state_json(dsn)"};

// An awaitable of the introspected snapshot of the database at `dsn`, as JSON text.
py::Ref db_state_json(PyObject*, const py::CallArgs& call) {
    auto [dsn] = kDbStateJson.bind(call, py::text);
    return py::Ref::checked(zorva::py::async::spawn(snapshot_task(std::move(dsn)), [](Snapshot&& json) {
        return py::guard([&] {
            if (!json) zorva::py::raise_pgcon_err(std::move(json.error()));
            return py::to_python(*json);
        });
    }));
}

int exec_module(PyObject* module) {
    return py::guard_status([&] {
        zorva::py::async::install_runtime_config();
        static const py::Callable functions[] = {
            py::function<&parse_steps>(kParseSteps),
            py::function<&split_statements>(kSplitStatements),
            py::function<&db_state_json>(kDbStateJson),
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
