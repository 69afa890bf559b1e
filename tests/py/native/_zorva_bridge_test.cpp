// Test-only extension module: drives the asyncio bridge the way the module's
// asynchronous bindings do (convert arguments, spawn a C++ task, convert the
// result on the loop) and exposes counters that show what the tasks did.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "py/async/bridge.hpp"
#include "py/metrics.hpp"
#include "runtime/blocking.hpp"
#include "runtime/runtime.hpp"
#include "runtime/timeout.hpp"
#include "runtime/timer.hpp"
#include "workers/metrics.hpp"

namespace {

namespace bridge = zorva::py::async;
using bridge::PyRef;

std::atomic<long> tasks_started{0};
std::atomic<long> tasks_completed{0};
std::atomic<long> tasks_unwound{0};

// Counts one task's life: it either reached its end or was unwound
// (cancelled or failed) and ran its cleanup.
struct Probe {
    Probe() { tasks_started.fetch_add(1); }
    ~Probe() { (finished ? tasks_completed : tasks_unwound).fetch_add(1); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    bool finished = false;
};

std::chrono::steady_clock::duration from_seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

bool parse_delay(double delay) {
    if (delay >= 0 && delay < 3600) return true;
    PyErr_SetString(PyExc_ValueError, "delay must be between 0 and 3600 seconds");
    return false;
}

asio::awaitable<PyRef> sleep_task(PyRef value, double delay) {
    Probe probe;
    co_await zorva::runtime::sleep_for(from_seconds(delay));
    probe.finished = true;
    co_return std::move(value);
}

// sleep_value(value, delay) -> awaitable of `value` after `delay` seconds.
PyObject* sleep_value(PyObject*, PyObject* args) {
    PyObject* value = nullptr;
    double delay = 0;
    if (!PyArg_ParseTuple(args, "Od:sleep_value", &value, &delay) || !parse_delay(delay)) return nullptr;
    return bridge::spawn(sleep_task(PyRef::borrow(value), delay), [](PyRef v) { return v.release(); });
}

asio::awaitable<void> failing_task(std::string kind, std::string message, double delay) {
    Probe probe;
    co_await zorva::runtime::sleep_for(from_seconds(delay));
    if (kind == "task") throw bridge::TaskError(PyExc_ValueError, message);
    if (kind == "cpp") throw std::runtime_error(message);
    if (kind == "timeout") co_await zorva::runtime::with_timeout(zorva::runtime::sleep_for(std::chrono::hours(1)), from_seconds(delay));
    probe.finished = true;
}

// fail(kind, message, delay): the awaitable raises. kind "task": ValueError
// chosen by the task; "cpp": a C++ exception; "timeout": a runtime time-out;
// "convert": the task succeeds and the result conversion raises KeyError.
PyObject* fail(PyObject*, PyObject* args) {
    const char* kind = nullptr;
    const char* message = nullptr;
    double delay = 0;
    if (!PyArg_ParseTuple(args, "ssd:fail", &kind, &message, &delay) || !parse_delay(delay)) return nullptr;
    std::string text = message;
    return bridge::spawn(failing_task(kind, text, delay), [text]() -> PyObject* {
        PyErr_SetString(PyExc_KeyError, text.c_str());
        return nullptr;
    });
}

asio::awaitable<unsigned long> thread_task(double delay) {
    Probe probe;
    co_await zorva::runtime::sleep_for(from_seconds(delay));
    probe.finished = true;
    co_return PyThread_get_thread_ident();
}

// probe_context(var, delay) -> awaitable of (var's value where the result is
// converted, ident of the converting thread, ident of the task's thread).
PyObject* probe_context(PyObject*, PyObject* args) {
    PyObject* var = nullptr;
    double delay = 0;
    if (!PyArg_ParseTuple(args, "O!d:probe_context", &PyContextVar_Type, &var, &delay) || !parse_delay(delay)) {
        return nullptr;
    }
    return bridge::spawn(thread_task(delay), [var = PyRef::borrow(var)](unsigned long task_thread) -> PyObject* {
        PyObject* value = nullptr;
        if (PyContextVar_Get(var.get(), Py_None, &value) < 0) return nullptr;
        return Py_BuildValue("(Nkk)", value, PyThread_get_thread_ident(), task_thread);
    });
}

asio::awaitable<unsigned long> blocking_task(double delay) {
    Probe probe;
    auto ident = co_await zorva::runtime::run_blocking(zorva::runtime::global().blocking(), [delay] {
        std::this_thread::sleep_for(from_seconds(delay));
        return PyThread_get_thread_ident();
    });
    probe.finished = true;
    co_return ident;
}

// blocking_sleep(delay) -> awaitable of the ident of the blocking thread.
PyObject* blocking_sleep(PyObject*, PyObject* args) {
    double delay = 0;
    if (!PyArg_ParseTuple(args, "d:blocking_sleep", &delay) || !parse_delay(delay)) return nullptr;
    return bridge::spawn(blocking_task(delay), [](unsigned long ident) { return PyLong_FromUnsignedLong(ident); });
}

// stats() -> dict of counters; it takes the interpreter lock like any call,
// so pending releases are emptied first.
PyObject* stats(PyObject*, PyObject*) {
    bridge::drain_releases();
    const bool started = bridge::runtime_started();
    return Py_BuildValue("{s:n,s:l,s:l,s:l,s:n,s:O,s:n}", "live_tasks", static_cast<Py_ssize_t>(bridge::live_tasks()),
                         "started", tasks_started.load(), "completed", tasks_completed.load(), "unwound",
                         tasks_unwound.load(), "pending_releases", static_cast<Py_ssize_t>(bridge::pending_releases()),
                         "runtime_started", started ? Py_True : Py_False, "worker_threads",
                         static_cast<Py_ssize_t>(started ? zorva::runtime::global().worker_threads() : 0));
}

// compile_results() -> (successes, errors) counted under the compile stage.
PyObject* compile_results(PyObject*, PyObject*) {
    unsigned long long ok = 0, failed = 0;
    if (auto snap = zorva::workers::default_registry().find("zorva_queries_total")) {
        for (const auto& s : snap->samples) {
            if (s.labels[0] != "compile") continue;
            (s.labels[1] == "success" ? ok : failed) += s.value;
        }
    }
    return Py_BuildValue("(KK)", ok, failed);
}

PyMethodDef methods[] = {
    {"sleep_value", sleep_value, METH_VARARGS, nullptr},
    {"fail", fail, METH_VARARGS, nullptr},
    {"probe_context", probe_context, METH_VARARGS, nullptr},
    {"blocking_sleep", blocking_sleep, METH_VARARGS, nullptr},
    {"stats", stats, METH_NOARGS, nullptr},
    {"compile_results", compile_results, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

int exec_module(PyObject* module) {
    // What the real module does during initialisation: configure, start nothing.
    bridge::install_runtime_config();
    return zorva::py::add_record_query_compile_result(module);
}

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_zorva_bridge_test", "Test-only driver of the asyncio bridge.", 0, methods, slots,
    nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__zorva_bridge_test(void) { return PyModuleDef_Init(&module_def); }
