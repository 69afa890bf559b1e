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

#include "py/async/entered_context.hpp"
#include "py/async/loop_hub.hpp"
#include "py/bind/guard.hpp"
#include "runtime/runtime.hpp"
#include "runtime/timeout_error.hpp"

namespace zorva::py::async {

namespace {

std::atomic<std::size_t> live_task_count{0};

// Everything one spawned task shares between the loop thread and the runtime.
// The Python references are touched only under the interpreter lock; the
// signal only on the task's strand.
struct TaskState : Cancellable, std::enable_shared_from_this<TaskState> {
    TaskState(runtime::Runtime& rt, std::shared_ptr<LoopHub> h) : hub(std::move(h)), strand(rt.make_strand()) {
        live_task_count.fetch_add(1);
    }
    ~TaskState() override { live_task_count.fetch_sub(1); }
    TaskState(const TaskState&) = delete;
    TaskState& operator=(const TaskState&) = delete;

    void drop_python() noexcept {
        future.reset();
        context.reset();
    }

    // The future was cancelled: nothing will be delivered any more, and the
    // task is cancelled at its next suspension point.
    void cancelled() override;
    void loop_closed() override {
        if (lifetime == Lifetime::Loop) cancelled();
    }
    bool may_cancel() override { return !check || check(); }

    std::shared_ptr<LoopHub> hub;
    PyRef future;
    PyRef context;
    runtime::Runtime::Strand strand;
    asio::cancellation_signal signal;
    std::atomic<bool> was_cancelled{false};
    Lifetime lifetime = Lifetime::Own;
    CancelCheck check;
};
using StatePtr = std::shared_ptr<TaskState>;

void TaskState::cancelled() {
    if (was_cancelled.exchange(true)) return;
    drop_python();
    asio::post(strand, [self = shared_from_this()] {
        self->signal.emit(asio::cancellation_type::terminal);
    });
}

// Interned attribute names and the cached asyncio entries, created on first
// use under the interpreter lock and kept for the life of the process.
struct Names {
    PyObject* done;
    PyObject* set_result;
    PyObject* set_exception;
    PyObject* loop_kw;  // ("loop",)
    PyObject* future_type;
    PyObject* get_running_loop;
    PyObject* get_loop;
    PyObject* base_cancel;  // asyncio.Future.cancel
    PyObject* asking_type;  // the subclass whose cancel() asks first
    PyObject* cancelled_error;  // asyncio.CancelledError
    PyObject* call_later;
};

// How long a future whose cancellation was refused waits for the server to
// stop its statement before it is cancelled regardless.
constexpr double kStopWaitSeconds = 5.0;

// asyncio.Future.cancel, asking the future's watcher first (see
// Cancellable::may_cancel). A refusal returns False, as cancel() of a future
// that cannot be cancelled any more does.
PyObject* asking_cancel(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyMethodDef asking_cancel_def = {"cancel", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(asking_cancel)),
                                 METH_FASTCALL | METH_KEYWORDS,
                                 "Cancels the future, unless the statement behind it has already been sent: then "
                                 "the server is asked to stop it, the outcome (its result, or the server's error) "
                                 "is set as usual, and False is returned."};

// The subclass of asyncio.Future with asking_cancel, made once.
PyObject* make_asking_type(PyObject* future_type) {
    PyObject* bases = PyTuple_Pack(1, future_type);
    PyObject* slots = PyTuple_New(0);
    PyObject* dict = PyDict_New();
    PyObject* made = nullptr;
    if (bases != nullptr && slots != nullptr && dict != nullptr && PyDict_SetItemString(dict, "__slots__", slots) == 0) {
        PyObject* module = PyUnicode_FromString("zorva._core");
        if (module != nullptr && PyDict_SetItemString(dict, "__module__", module) == 0) {
            made = PyObject_CallFunction(reinterpret_cast<PyObject*>(&PyType_Type), "sOO", "Future", bases, dict);
        }
        Py_XDECREF(module);
    }
    Py_XDECREF(bases);
    Py_XDECREF(slots);
    Py_XDECREF(dict);
    if (made == nullptr) return nullptr;
    PyObject* method = PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(made), &asking_cancel_def);
    if (method == nullptr || PyObject_SetAttrString(made, "cancel", method) != 0) {
        Py_XDECREF(method);
        Py_DECREF(made);
        return nullptr;
    }
    Py_DECREF(method);
    return made;
}

const Names* names() {
    static Names* cached = nullptr;
    if (cached != nullptr) return cached;
    PyObject* asyncio = PyImport_ImportModule("asyncio");
    if (asyncio == nullptr) return nullptr;
    PyObject* get_running_loop = PyObject_GetAttrString(asyncio, "get_running_loop");
    PyObject* future_type = PyObject_GetAttrString(asyncio, "Future");
    Py_DECREF(asyncio);
    if (get_running_loop == nullptr || future_type == nullptr) return nullptr;
    PyObject* base_cancel = PyObject_GetAttrString(future_type, "cancel");
    PyObject* asking_type = make_asking_type(future_type);
    PyObject* asyncio_again = PyImport_ImportModule("asyncio");
    PyObject* cancelled_error = asyncio_again == nullptr ? nullptr : PyObject_GetAttrString(asyncio_again, "CancelledError");
    Py_XDECREF(asyncio_again);
    if (base_cancel == nullptr || asking_type == nullptr || cancelled_error == nullptr) return nullptr;
    auto* n = new Names{
        PyUnicode_InternFromString("done"),
        PyUnicode_InternFromString("set_result"),
        PyUnicode_InternFromString("set_exception"),
        Py_BuildValue("(s)", "loop"),
        future_type,
        get_running_loop,
        PyUnicode_InternFromString("get_loop"),
        base_cancel,
        asking_type,
        cancelled_error,
        PyUnicode_InternFromString("call_later"),
    };
    if (!n->done || !n->set_result || !n->set_exception || !n->loop_kw || !n->get_loop || !n->call_later) {
        return nullptr;  // out of memory; the partial set is leaked with the error
    }
    cached = n;
    return cached;
}

PyObject* asking_cancel(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const Names* n = names();
    if (n == nullptr) return nullptr;
    PyObject* loop = PyObject_CallMethodNoArgs(self, n->get_loop);
    if (loop == nullptr) return nullptr;
    auto hub = LoopHub::find(loop);
    if (hub && !hub->may_cancel(self)) {
        // The server is asked to stop the statement, and answers at once when
        // it is there to answer. One that does not (a link gone silent) must
        // not hold the caller: past kStopWait the future is cancelled after
        // all, its task with it.
        PyObject* forced = PyMethod_New(n->base_cancel, self);
        PyObject* delay = forced == nullptr ? nullptr : PyFloat_FromDouble(kStopWaitSeconds);
        PyObject* handle = delay == nullptr ? nullptr
                                            : PyObject_CallMethodObjArgs(loop, n->call_later, delay, forced, nullptr);
        Py_XDECREF(delay);
        Py_XDECREF(forced);
        Py_DECREF(loop);
        if (handle == nullptr) return nullptr;
        Py_DECREF(handle);
        Py_RETURN_FALSE;
    }
    Py_DECREF(loop);
    const Py_ssize_t given = nargs + (kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0);
    constexpr Py_ssize_t kMost = 8;
    if (given >= kMost) return PyErr_Format(PyExc_TypeError, "cancel() takes at most one argument");
    PyObject* stack[kMost];
    stack[0] = self;
    for (Py_ssize_t i = 0; i < given; ++i) stack[i + 1] = args[i];
    return PyObject_Vectorcall(n->base_cancel, stack, nargs + 1, kwnames);
}

void set_error_text(PyObject* exception_class, const char* text) {
    PyObject* message = PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "replace");
    if (message == nullptr) return;
    PyErr_SetObject(exception_class, message);
    Py_DECREF(message);
}

void raise_task_error(const std::exception_ptr& error) {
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
        if (foreign_unwinding()) throw;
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

// Hands a finished task's outcome to its future, on the loop's thread, in the
// caller's context.
struct Delivery final : LoopWork {
    Delivery(StatePtr s, std::exception_ptr e, Completion c)
        : state(std::move(s)), error(std::move(e)), completion(std::move(c)) {}

    void run() override {
        PyObject* future = state->future.get();
        if (future == nullptr) return;  // cancelled meanwhile; already let go
        state->hub->unwatch(future);
        deliver_outcome(future, state->context.get(), error, completion);
        state->drop_python();
    }

    StatePtr state;
    std::exception_ptr error;
    Completion completion;
};

// On the task's strand once the C++ task has ended, either way. No
// interpreter lock is taken here: the outcome goes to the loop's queue.
void on_task_done(StatePtr state, std::exception_ptr error, Completion completion) {
    if (state->was_cancelled.load()) return;  // nobody to tell
    auto hub = state->hub;
    // A loop that has gone drops the outcome; its references are released
    // later under the lock (PyRef).
    (void)hub->post(std::make_unique<Delivery>(std::move(state), std::move(error), std::move(completion)));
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

void set_python_error(std::exception_ptr error) { raise_task_error(error); }

// Sets the result (non-null) or the pending Python exception on the future.
PyObject* raise_cancelled() {
    const Names* n = names();
    if (n != nullptr) PyErr_SetNone(n->cancelled_error);
    return nullptr;
}

void settle(PyObject* future, PyObject* result) {
    const Names* n = names();
    PyObject* outcome = nullptr;
    if (result != nullptr) {
        outcome = PyObject_CallMethodOneArg(future, n->set_result, result);
    } else if (PyErr_ExceptionMatches(n->cancelled_error)) {
        PyErr_Clear();
        // The base class's cancel(): nothing is left to ask.
        outcome = PyObject_CallOneArg(n->base_cancel, future);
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

PyRef running_loop() {
    const Names* n = names();
    if (n == nullptr) return PyRef();
    return PyRef::steal(PyObject_CallNoArgs(n->get_running_loop));
}

PyRef new_future(PyObject* loop, bool asks) {
    const Names* n = names();
    if (n == nullptr) return PyRef();
    // asyncio.Future(loop=loop), called directly: loop.create_future() is a
    // Python-level method of the loop, which costs a frame per call.
    PyObject* args[] = {loop};
    return PyRef::steal(PyObject_Vectorcall(asks ? n->asking_type : n->future_type, args, 0, n->loop_kw));
}

bool future_pending(PyObject* future) {
    const Names* n = names();
    PyObject* done = n == nullptr ? nullptr : PyObject_CallMethodNoArgs(future, n->done);
    const int is_done = done == nullptr ? -1 : PyObject_IsTrue(done);
    Py_XDECREF(done);
    if (is_done < 0) PyErr_WriteUnraisable(future);
    return is_done == 0;
}

void deliver_outcome(PyObject* future, PyObject* context, const std::exception_ptr& error, Completion& completion) {
    if (!future_pending(future)) return;  // cancelled meanwhile: the outcome is dropped
    const EnteredContext entered(context, future);
    PyObject* result = nullptr;
    if (error) {
        raise_task_error(error);
    } else {
        try {
            result = completion();
        } catch (...) {
            if (foreign_unwinding()) throw;
            raise_task_error(std::current_exception());
        }
    }
    settle(future, result);
    Py_XDECREF(result);
}

namespace detail {

PyObject* spawn_completion(asio::awaitable<Completion> task, Lifetime lifetime, CancelCheck check) {
    drain_releases();
    const Names* n = names();
    if (n == nullptr) return nullptr;
    PyRef loop = PyRef::steal(PyObject_CallNoArgs(n->get_running_loop));
    if (!loop) return nullptr;
    runtime::Runtime* rt = start_runtime();
    if (rt == nullptr) return nullptr;
    auto hub = LoopHub::of(loop.get());
    if (!hub) return nullptr;
    PyRef future = new_future(loop.get(), static_cast<bool>(check));
    if (!future) return nullptr;
    PyRef context = PyRef::steal(PyContext_CopyCurrent());
    if (!context) return nullptr;

    if (!spawn_completion_into(hub, PyRef::borrow(future.get()), std::move(context), std::move(task), lifetime,
                               std::move(check))) {
        return nullptr;
    }
    return future.release();
}

bool spawn_completion_into(const std::shared_ptr<LoopHub>& hub, PyRef future, PyRef context,
                           asio::awaitable<Completion> task, Lifetime lifetime, CancelCheck check) {
    runtime::Runtime* rt = start_runtime();
    if (rt == nullptr) return false;
    StatePtr state;
    try {
        state = std::make_shared<TaskState>(*rt, hub);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return false;
    }
    PyObject* borrowed = future.get();
    state->lifetime = lifetime;
    state->check = std::move(check);
    state->future = std::move(future);
    state->context = std::move(context);
    if (!hub->watch(borrowed, state)) return false;
    try {
        asio::co_spawn(state->strand, std::move(task),
                       asio::bind_cancellation_slot(state->signal.slot(),
                                                    [state](std::exception_ptr error, Completion completion) mutable {
                                                        on_task_done(std::move(state), error, std::move(completion));
                                                    }));
    } catch (const std::exception& e) {
        hub->unwatch(borrowed);
        state->drop_python();
        set_error_text(PyExc_RuntimeError, e.what());
        return false;
    }
    return true;
}

}  // namespace detail

PyObject* spawn(asio::awaitable<void> task) {
    return spawn(std::move(task), []() -> PyObject* { Py_RETURN_NONE; });
}

void install_runtime_config(const runtime::Config& config) { runtime::install_config(config); }

bool runtime_started() noexcept { return runtime::global_built(); }

std::size_t live_tasks() noexcept { return live_task_count.load(); }

}  // namespace zorva::py::async
