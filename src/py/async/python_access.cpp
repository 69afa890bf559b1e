#include "py/async/python_access.hpp"

#include "py/bind/guard.hpp"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace zorva::py::async {

namespace {

// One lock for the gate and the release list, so that "the gate is open" and
// "schedule a drain with the interpreter" are decided together.
struct Gate {
    std::mutex mutex;
    std::condition_variable left;
    bool closed = false;
    std::size_t inside = 0;
    std::vector<PyObject*> pending;
    bool drain_scheduled = false;
};

Gate& gate() {
    static auto* g = new Gate;  // outlives every thread
    return *g;
}

// A thread without a Python thread state of its own (a runtime thread) gets
// one on its first entry and keeps it: PyGILState_Ensure would otherwise make
// and destroy a thread state on every entry, and each of those maps and
// unmaps its frame stack, which stalls every core for a TLB shootdown. The
// outer Ensure is never released; interpreter finalisation deletes the state.
void keep_thread_state() noexcept {
    thread_local bool kept = false;
    if (kept) return;
    kept = true;
    if (PyGILState_GetThisThreadState() != nullptr) return;  // a thread of Python's own
    PyGILState_Ensure();
    PyEval_SaveThread();
}

int drain_pending_call(void*) {
    {
        std::lock_guard lock(gate().mutex);
        gate().drain_scheduled = false;
    }
    drain_releases();
    return 0;
}

}  // namespace

void PyRef::reset() noexcept {
    PyObject* object = std::exchange(object_, nullptr);
    if (object == nullptr) return;
    if (python_closed()) return;  // the process is ending: leave it
    if (PyGILState_Check()) {
        Py_DECREF(object);
    } else {
        release_later(object);
    }
}

void release_later(PyObject* object) noexcept {
    if (object == nullptr) return;
    auto& g = gate();
    std::lock_guard lock(g.mutex);
    if (g.closed) return;
    try {
        g.pending.push_back(object);
    } catch (...) {
        return;  // out of memory: leaking one reference beats touching Python here
    }
    if (!g.drain_scheduled && !interpreter_finalizing()) {
        // Safe without the interpreter lock; runs the drain on the main thread
        // at its next check. A full queue (-1) just means we try next time.
        g.drain_scheduled = Py_AddPendingCall(drain_pending_call, nullptr) == 0;
    }
}

std::size_t drain_releases() noexcept {
    std::vector<PyObject*> batch;
    {
        std::lock_guard lock(gate().mutex);
        if (gate().closed) return 0;
        batch.swap(gate().pending);
    }
    // Each release may run arbitrary finalisers, which may queue more.
    for (PyObject* object : batch) Py_DECREF(object);
    return batch.size();
}

std::size_t pending_releases() noexcept {
    std::lock_guard lock(gate().mutex);
    return gate().pending.size();
}

std::optional<PythonLease> enter_python() noexcept {
    auto& g = gate();
    {
        std::lock_guard lock(g.mutex);
        if (g.closed) return std::nullopt;
        ++g.inside;
    }
    if (interpreter_finalizing()) {
        std::lock_guard lock(g.mutex);
        --g.inside;
        g.left.notify_all();
        return std::nullopt;
    }
    keep_thread_state();
    PythonLease lease(PyGILState_Ensure());
    drain_releases();
    return lease;
}

PythonLease::~PythonLease() {
    if (!active_) return;
    PyGILState_Release(state_);
    auto& g = gate();
    std::lock_guard lock(g.mutex);
    --g.inside;
    g.left.notify_all();
}

bool python_closed() noexcept {
    std::lock_guard lock(gate().mutex);
    return gate().closed;
}

void close_python_access() noexcept {
    drain_releases();
    auto& g = gate();
    std::unique_lock lock(g.mutex);
    g.closed = true;
    if (g.inside == 0) return;
    lock.unlock();
    // Threads inside the gate are waiting for, or holding, the interpreter
    // lock; let them finish their (short) work before finalisation goes on.
    Py_BEGIN_ALLOW_THREADS
    {
        std::unique_lock wait_lock(g.mutex);
        g.left.wait(wait_lock, [&] { return g.inside == 0; });
    }
    Py_END_ALLOW_THREADS
}

}  // namespace zorva::py::async
