#include "py/async/bridge.hpp"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/runtime.hpp"
#include "runtime/timeout_error.hpp"

namespace zorva::py::async {

namespace {

std::atomic<std::size_t> live_task_count{0};

// Everything one spawned task shares between the loop thread and the runtime.
// The Python references are touched only under the interpreter lock; the
// signal only on the task's strand.
struct TaskState {
    explicit TaskState(runtime::Runtime& rt) : strand(rt.make_strand()) { live_task_count.fetch_add(1); }
    ~TaskState() { live_task_count.fetch_sub(1); }
    TaskState(const TaskState&) = delete;
    TaskState& operator=(const TaskState&) = delete;

    void drop_python() noexcept {
        completion = nullptr;
        error = nullptr;
        future.reset();
        loop.reset();
        context.reset();
    }

    PyRef loop;
    PyRef future;
    PyRef context;
    runtime::Runtime::Strand strand;
    asio::cancellation_signal signal;
    std::atomic<bool> cancelled{false};
    // Set by the runtime thread under the interpreter lock, consumed on the loop.
    Completion completion;
    std::exception_ptr error;
};
using StatePtr = std::shared_ptr<TaskState>;

// Interned attribute names and the cached asyncio entry, created on first use
// under the interpreter lock and kept for the life of the process.
struct Names {
    PyObject* done;
    PyObject* cancelled;
    PyObject* set_result;
    PyObject* set_exception;
    PyObject* create_future;
    PyObject* add_done_callback;
    PyObject* call_soon_threadsafe;
    PyObject* context;
    PyObject* get_running_loop;
};

const Names* names() {
    static Names* cached = nullptr;
    if (cached != nullptr) return cached;
    PyObject* asyncio = PyImport_ImportModule("asyncio");
    if (asyncio == nullptr) return nullptr;
    PyObject* get_running_loop = PyObject_GetAttrString(asyncio, "get_running_loop");
    Py_DECREF(asyncio);
    if (get_running_loop == nullptr) return nullptr;
    auto* n = new Names{
        PyUnicode_InternFromString("done"),
        PyUnicode_InternFromString("cancelled"),
        PyUnicode_InternFromString("set_result"),
        PyUnicode_InternFromString("set_exception"),
        PyUnicode_InternFromString("create_future"),
        PyUnicode_InternFromString("add_done_callback"),
        PyUnicode_InternFromString("call_soon_threadsafe"),
        PyUnicode_InternFromString("context"),
        get_running_loop,
    };
    if (!n->done || !n->cancelled || !n->set_result || !n->set_exception || !n->create_future ||
        !n->add_done_callback || !n->call_soon_threadsafe || !n->context) {
        return nullptr;  // out of memory; the partial set is leaked with the error
    }
    cached = n;
    return cached;
}

constexpr const char* capsule_name = "zorva.async_task";

void free_capsule(PyObject* capsule) {
    delete static_cast<StatePtr*>(PyCapsule_GetPointer(capsule, capsule_name));
}

StatePtr state_of(PyObject* capsule) {
    return *static_cast<StatePtr*>(PyCapsule_GetPointer(capsule, capsule_name));
}

// A Python callable bound to the task's state (held by a capsule, so the
// state goes when the interpreter drops the callable).
PyObject* bound_callback(PyMethodDef* def, const StatePtr& state) {
    auto* holder = new (std::nothrow) StatePtr(state);
    if (holder == nullptr) return PyErr_NoMemory();
    PyObject* capsule = PyCapsule_New(holder, capsule_name, free_capsule);
    if (capsule == nullptr) {
        delete holder;
        return nullptr;
    }
    PyObject* fn = PyCFunction_New(def, capsule);
    Py_DECREF(capsule);
    return fn;
}

void set_error_text(PyObject* exception_class, const char* text) {
    PyObject* message = PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "replace");
    if (message == nullptr) return;
    PyErr_SetObject(exception_class, message);
    Py_DECREF(message);
}

void set_python_error(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const TaskError& e) {
        set_error_text(e.exception_class(), e.what());
    } catch (const runtime::TimeoutError& e) {
        set_error_text(PyExc_TimeoutError, e.what());
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        set_error_text(PyExc_RuntimeError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "unknown error in an asynchronous task");
    }
}

// The pending Python exception as an instance (new reference), cleared.
PyObject* take_exception() {
#if PY_VERSION_HEX >= 0x030C0000
    return PyErr_GetRaisedException();
#else
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value != nullptr && traceback != nullptr) PyException_SetTraceback(value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return value;
#endif
}

// Sets the result (non-null) or the pending Python exception on the future.
void settle(PyObject* future, PyObject* result) {
    const Names* n = names();
    PyObject* outcome = nullptr;
    if (result != nullptr) {
        outcome = PyObject_CallMethodOneArg(future, n->set_result, result);
    } else {
        PyObject* exception = take_exception();
        if (exception == nullptr) {
            PyErr_SetString(PyExc_SystemError, "asynchronous task failed without an exception");
            exception = take_exception();
        }
        outcome = PyObject_CallMethodOneArg(future, n->set_exception, exception);
        Py_XDECREF(exception);
    }
    if (outcome == nullptr) {
        // The future refused the value (set_exception rejects StopIteration,
        // for one): fail it with that refusal rather than leave it pending.
        PyObject* refusal = take_exception();
        outcome = PyObject_CallMethodOneArg(future, n->set_exception, refusal);
        Py_XDECREF(refusal);
        if (outcome == nullptr) PyErr_WriteUnraisable(future);
    }
    Py_XDECREF(outcome);
}

// Runs on the event loop, in the caller's context: hands the outcome over.
PyObject* deliver(PyObject* capsule, PyObject*) {
    StatePtr state = state_of(capsule);
    drain_releases();
    PyObject* future = state->future.get();
    if (future == nullptr) Py_RETURN_NONE;  // cancelled meanwhile; already let go
    const Names* n = names();
    PyObject* done = PyObject_CallMethodNoArgs(future, n->done);
    const int is_done = done == nullptr ? -1 : PyObject_IsTrue(done);
    Py_XDECREF(done);
    if (is_done < 0) {
        PyErr_WriteUnraisable(future);
    } else if (is_done == 0) {
        PyObject* result = nullptr;
        if (state->error) {
            set_python_error(state->error);
        } else {
            try {
                result = state->completion();
            } catch (...) {
                set_python_error(std::current_exception());
            }
        }
        settle(future, result);
        Py_XDECREF(result);
    }
    state->drop_python();
    Py_RETURN_NONE;
}

// Done-callback of the future: a cancellation reaches the C++ task.
PyObject* on_future_done(PyObject* capsule, PyObject* future) {
    StatePtr state = state_of(capsule);
    PyObject* cancelled = PyObject_CallMethodNoArgs(future, names()->cancelled);
    if (cancelled == nullptr) return nullptr;
    const int is_cancelled = PyObject_IsTrue(cancelled);
    Py_DECREF(cancelled);
    if (is_cancelled < 0) return nullptr;
    if (is_cancelled == 1 && !state->cancelled.exchange(true)) {
        state->drop_python();  // nothing will be delivered any more
        asio::post(state->strand, [state] { state->signal.emit(asio::cancellation_type::terminal); });
    }
    Py_RETURN_NONE;
}

PyMethodDef deliver_def = {"_zorva_deliver", deliver, METH_NOARGS, nullptr};
PyMethodDef on_done_def = {"_zorva_on_done", on_future_done, METH_O, nullptr};

// On the task's strand once the C++ task has ended, either way.
void on_task_done(StatePtr state, std::exception_ptr error, Completion completion) {
    // A cancelled task has nobody to tell; its leftovers are released later
    // under the lock (PyRef), without taking it here.
    if (state->cancelled.load()) return;
    auto lease = enter_python();
    if (!lease) return;  // the interpreter is going away: leave everything be
    if (state->cancelled.load() || !state->loop) return;
    state->completion = std::move(completion);
    state->error = error;
    PyObject* callback = bound_callback(&deliver_def, state);
    PyObject* scheduled = nullptr;
    if (callback != nullptr) {
        PyObject* method = PyObject_GetAttr(state->loop.get(), names()->call_soon_threadsafe);
        PyObject* args = PyTuple_Pack(1, callback);
        PyObject* kwargs = PyDict_New();
        if (method && args && kwargs && PyDict_SetItem(kwargs, names()->context, state->context.get()) == 0) {
            scheduled = PyObject_Call(method, args, kwargs);
        }
        Py_XDECREF(method);
        Py_XDECREF(args);
        Py_XDECREF(kwargs);
        Py_DECREF(callback);
    }
    if (scheduled == nullptr) {
        // Most often "Event loop is closed": drop the result and let go.
        PyErr_Clear();
        state->drop_python();
    }
    Py_XDECREF(scheduled);
}

PyObject* exit_hook(PyObject*, PyObject*) {
    close_python_access();
    Py_BEGIN_ALLOW_THREADS
    runtime::shutdown_global(std::chrono::milliseconds(1000));
    Py_END_ALLOW_THREADS
    Py_RETURN_NONE;
}

PyMethodDef exit_hook_def = {"_zorva_runtime_exit", exit_hook, METH_NOARGS, nullptr};

// Registers the exit hook (once) and builds the runtime. Under the lock.
runtime::Runtime* start_runtime() {
    static bool hook_registered = false;
    if (!hook_registered) {
        PyObject* atexit = PyImport_ImportModule("atexit");
        if (atexit == nullptr) return nullptr;
        PyObject* hook = PyCFunction_New(&exit_hook_def, nullptr);
        PyObject* done = hook == nullptr ? nullptr : PyObject_CallMethod(atexit, "register", "(O)", hook);
        Py_XDECREF(hook);
        Py_DECREF(atexit);
        if (done == nullptr) return nullptr;
        Py_DECREF(done);
        hook_registered = true;
    }
    try {
        auto& rt = runtime::global();
        if (rt.stopped()) {
            PyErr_SetString(PyExc_RuntimeError, "the asynchronous runtime has shut down");
            return nullptr;
        }
        return &rt;
    } catch (const std::exception& e) {
        set_error_text(PyExc_RuntimeError, e.what());
        return nullptr;
    }
}

}  // namespace

namespace detail {

PyObject* spawn_completion(asio::awaitable<Completion> task) {
    drain_releases();
    const Names* n = names();
    if (n == nullptr) return nullptr;
    PyRef loop = PyRef::steal(PyObject_CallNoArgs(n->get_running_loop));
    if (!loop) return nullptr;
    runtime::Runtime* rt = start_runtime();
    if (rt == nullptr) return nullptr;
    PyRef future = PyRef::steal(PyObject_CallMethodNoArgs(loop.get(), n->create_future));
    if (!future) return nullptr;
    PyRef context = PyRef::steal(PyContext_CopyCurrent());
    if (!context) return nullptr;

    StatePtr state;
    try {
        state = std::make_shared<TaskState>(*rt);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
    state->loop = std::move(loop);
    state->future = PyRef::borrow(future.get());
    state->context = std::move(context);

    PyObject* on_done = bound_callback(&on_done_def, state);
    if (on_done == nullptr) return nullptr;
    PyObject* added = PyObject_CallMethodOneArg(future.get(), n->add_done_callback, on_done);
    Py_DECREF(on_done);
    if (added == nullptr) return nullptr;
    Py_DECREF(added);

    try {
        asio::co_spawn(state->strand, std::move(task),
                       asio::bind_cancellation_slot(state->signal.slot(),
                                                    [state](std::exception_ptr error, Completion completion) mutable {
                                                        on_task_done(std::move(state), error, std::move(completion));
                                                    }));
    } catch (const std::exception& e) {
        state->drop_python();
        set_error_text(PyExc_RuntimeError, e.what());
        return nullptr;
    }
    return future.release();
}

}  // namespace detail

PyObject* spawn(asio::awaitable<void> task) {
    return spawn(std::move(task), []() -> PyObject* { Py_RETURN_NONE; });
}

void install_runtime_config(const runtime::Config& config) { runtime::install_config(config); }

bool runtime_started() noexcept { return runtime::global_built(); }

std::size_t live_tasks() noexcept { return live_task_count.load(); }

}  // namespace zorva::py::async
