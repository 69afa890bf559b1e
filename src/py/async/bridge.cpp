#include "py/async/bridge.hpp"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>

#include <atomic>
#include <cstddef>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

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
    PyObject* base_result;     // asyncio.Future.result
    PyObject* base_exception;  // asyncio.Future.exception
    PyObject* late_slot;
    PyObject* add_note;
    PyObject* notes;          // "__notes__"
    PyObject* log_traceback;  // asyncio.Future's "_log_traceback"
    PyObject* stop_slot;
    PyObject* cancel;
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
                                 "the server is asked to stop it, False is returned, and once the statement's "
                                 "outcome is known the future ends with CancelledError, whose note says whether "
                                 "the statement took effect."};

PyObject* take_exception();

// A call whose outcome the future already holds when cancel() comes, before
// the task that awaits it has resumed: that task ends cancelled all the same
// (asyncio throws CancelledError into it), so it is given the note that
// says what the call did, through result() and exception().
PyObject* late_result(PyObject* self, PyObject*);
PyObject* late_exception(PyObject* self, PyObject*);
PyMethodDef late_result_def = {"result", late_result, METH_NOARGS,
                               "The result, or CancelledError with a note when the future was cancelled once it "
                               "held its result, before its awaiting task resumed."};
PyMethodDef late_exception_def = {"exception", late_exception, METH_NOARGS,
                                  "The exception; CancelledError with a note when the future was cancelled once "
                                  "it held its result, before its awaiting task resumed."};
constexpr const char* kLateSlot = "_zorva_late";
// The timer that ends a future whose stop the server leaves unanswered
// (kStopWaitSeconds), while it runs.
constexpr const char* kStopSlot = "_zorva_stop";

// The subclass of asyncio.Future with asking_cancel, made once.
PyObject* make_asking_type(PyObject* future_type) {
    PyObject* bases = PyTuple_Pack(1, future_type);
    PyObject* slots = Py_BuildValue("(ss)", kLateSlot, kStopSlot);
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
    for (PyMethodDef* def : {&asking_cancel_def, &late_result_def, &late_exception_def}) {
        PyObject* method = PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(made), def);
        if (method == nullptr || PyObject_SetAttrString(made, def->ml_name, method) != 0) {
            Py_XDECREF(method);
            Py_DECREF(made);
            return nullptr;
        }
        Py_DECREF(method);
    }
    return made;
}

// The note a future is to give if cancelled once it holds the result about
// to be set (note_if_cancelled_after); the loop's thread, under the lock.
std::string_view pending_late_note;
bool late_note_pending = false;

// The note as a Python text, made once per note (each is a constant).
PyObject* late_note_text(std::string_view note) {
    static std::vector<std::pair<const char*, PyObject*>>* made = nullptr;
    if (made == nullptr) made = new std::vector<std::pair<const char*, PyObject*>>;
    for (const auto& [data, text] : *made) {
        if (data == note.data()) return text;
    }
    PyObject* text = PyUnicode_DecodeUTF8(note.data(), static_cast<Py_ssize_t>(note.size()), "replace");
    if (text != nullptr) made->emplace_back(note.data(), text);
    return text;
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
    PyObject* base_result = PyObject_GetAttrString(future_type, "result");
    PyObject* base_exception = PyObject_GetAttrString(future_type, "exception");
    if (base_result == nullptr || base_exception == nullptr) return nullptr;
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
        base_result,
        base_exception,
        PyUnicode_InternFromString(kLateSlot),
        PyUnicode_InternFromString("add_note"),
        PyUnicode_InternFromString("__notes__"),
        PyUnicode_InternFromString("_log_traceback"),
        PyUnicode_InternFromString(kStopSlot),
        PyUnicode_InternFromString("cancel"),
    };
    if (!n->done || !n->set_result || !n->set_exception || !n->loop_kw || !n->get_loop || !n->call_later ||
        !n->add_note || !n->notes || !n->log_traceback || !n->late_slot || !n->stop_slot || !n->cancel) {
        return nullptr;  // out of memory; the partial set is leaked with the error
    }
    cached = n;
    return cached;
}

// The timer of a future made to ask, which holds the future (its callback is
// bound to it) and, through the exception the future ends with, the frames
// of whoever awaited it, with what they hold (a transaction, and so its
// connection): it goes as soon as the outcome is known. Holding the lock.
// Stop timers set and not yet dropped, in every loop of the process (under the
// lock): while there are none, a settled future has none to drop, which saves
// every call the failed lookup of an empty slot.
std::size_t stop_timers = 0;

void drop_stop_timer(PyObject* future) {
    if (stop_timers == 0) return;
    const Names* n = names();
    if (n == nullptr || !Py_IS_TYPE(future, reinterpret_cast<PyTypeObject*>(n->asking_type))) return;
    PyObject* timer = PyObject_GetAttr(future, n->stop_slot);
    if (timer == nullptr) {
        PyErr_Clear();  // none runs
        return;
    }
    --stop_timers;
    PyObject* done = PyObject_CallMethodNoArgs(timer, n->cancel);
    Py_XDECREF(done);
    Py_DECREF(timer);
    if (done == nullptr || PyObject_DelAttr(future, n->stop_slot) != 0) PyErr_WriteUnraisable(future);
}

// Ends a future whose statement the server was asked to stop and did not
// answer for: what the statement did is unknown. The hub then tells the
// future's task, which is cancelled.
PyObject* unanswered_stop(PyObject* future, PyObject*) {
    drop_stop_timer(future);
    if (future_pending(future)) {
        (void)raise_cancelled(fmt::format("the server did not answer within {:g} seconds of the request to stop the "
                                          "statement: whether it took effect is unknown",
                                          kStopWaitSeconds));
        settle(future, nullptr);
    }
    Py_RETURN_NONE;
}
PyMethodDef unanswered_stop_def = {"_zorva_unanswered_stop", unanswered_stop, METH_NOARGS, nullptr};

// The CancelledError a future cancelled once it held its result gives (a
// new reference), or null with no exception set.
PyObject* late_cancellation(PyObject* self) {
    const Names* n = names();
    if (n == nullptr) return nullptr;
    PyObject* late = PyObject_GetAttr(self, n->late_slot);
    if (late == nullptr) {
        PyErr_Clear();  // never set: no such cancellation
        return nullptr;
    }
    if (PyObject_TypeCheck(late, reinterpret_cast<PyTypeObject*>(n->cancelled_error))) return late;
    Py_DECREF(late);
    return nullptr;
}

PyObject* late_result(PyObject* self, PyObject*) {
    if (PyObject* late = late_cancellation(self)) {
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(late)), late);
        Py_DECREF(late);
        return nullptr;
    }
    return PyObject_CallOneArg(names()->base_result, self);
}

PyObject* late_exception(PyObject* self, PyObject*) {
    if (PyObject* late = late_cancellation(self)) return late;
    return PyObject_CallOneArg(names()->base_exception, self);
}

// cancel() of a future that holds its result already: the note set aside
// for that becomes the CancelledError its awaiting task is given.
void cancelled_late(PyObject* self) {
    const Names* n = names();
    PyObject* note = PyObject_GetAttr(self, n->late_slot);
    if (note == nullptr) {
        PyErr_Clear();
        return;
    }
    if (PyUnicode_Check(note)) {
        const char* text = PyUnicode_AsUTF8(note);
        if (text != nullptr) (void)raise_cancelled(text);
        PyObject* error = take_exception();
        if (error != nullptr && PyObject_SetAttr(self, n->late_slot, error) != 0) PyErr_Clear();
        Py_XDECREF(error);
    }
    Py_DECREF(note);
    PyErr_Clear();
}

PyObject* asking_cancel(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const Names* n = names();
    if (n == nullptr) return nullptr;
    if (!future_pending(self)) cancelled_late(self);
    PyObject* loop = PyObject_CallMethodNoArgs(self, n->get_loop);
    if (loop == nullptr) return nullptr;
    auto hub = LoopHub::find(loop);
    if (hub && !hub->may_cancel(self)) {
        // The server is asked to stop the statement, and answers at once when
        // it is there to answer. One that does not (a link gone silent) must
        // not hold the caller: past kStopWait the future ends cancelled after
        // all, its task with it. A cancel() repeated meanwhile keeps the
        // first one's timer.
        if (PyObject* running = PyObject_GetAttr(self, n->stop_slot)) {
            Py_DECREF(running);
            Py_DECREF(loop);
            Py_RETURN_FALSE;
        }
        PyErr_Clear();
        PyObject* forced = PyCFunction_New(&unanswered_stop_def, self);
        PyObject* delay = forced == nullptr ? nullptr : PyFloat_FromDouble(kStopWaitSeconds);
        PyObject* handle = delay == nullptr ? nullptr
                                            : PyObject_CallMethodObjArgs(loop, n->call_later, delay, forced, nullptr);
        Py_XDECREF(delay);
        Py_XDECREF(forced);
        Py_DECREF(loop);
        if (handle == nullptr) return nullptr;
        const int kept = PyObject_SetAttr(self, n->stop_slot, handle);
        Py_DECREF(handle);
        if (kept != 0) return nullptr;
        ++stop_timers;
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
        drop_stop_timer(future);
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

PyObject* raise_cancelled() {
    const Names* n = names();
    if (n != nullptr) PyErr_SetNone(n->cancelled_error);
    return nullptr;
}

PyObject* raise_cancelled(std::string_view note) {
    const Names* n = names();
    if (n == nullptr) return nullptr;
    PyObject* error = PyObject_CallNoArgs(n->cancelled_error);
    if (error == nullptr) return nullptr;
    PyObject* text = PyUnicode_DecodeUTF8(note.data(), static_cast<Py_ssize_t>(note.size()), "replace");
    PyObject* added = text == nullptr ? nullptr : PyObject_CallMethodOneArg(error, n->add_note, text);
    Py_XDECREF(text);
    if (added != nullptr) {
        Py_DECREF(added);
        PyErr_SetObject(n->cancelled_error, error);
    }
    Py_DECREF(error);
    return nullptr;
}

void note_if_cancelled_after(std::string_view note) {
    pending_late_note = note;
    late_note_pending = true;
}

void settle(PyObject* future, PyObject* result) {
    const Names* n = names();
    PyObject* outcome = nullptr;
    const bool late_note = std::exchange(late_note_pending, false);
    if (result != nullptr) {
        if (late_note && Py_IS_TYPE(future, reinterpret_cast<PyTypeObject*>(n->asking_type))) {
            PyObject* note = late_note_text(pending_late_note);
            if (note == nullptr || PyObject_SetAttr(future, n->late_slot, note) != 0) PyErr_Clear();
        }
        outcome = PyObject_CallMethodOneArg(future, n->set_result, result);
    } else if (PyErr_ExceptionMatches(n->cancelled_error)) {
        PyObject* exception = take_exception();
        const int noted = exception == nullptr ? 0 : PyObject_HasAttr(exception, n->notes);
        if (noted == 1) {
            // Kept as it is, note and all, for whoever awaits the future; the
            // caller asked for it, so it is no error left unread.
            outcome = PyObject_CallMethodOneArg(future, n->set_exception, exception);
            if (outcome != nullptr && PyObject_SetAttr(future, n->log_traceback, Py_False) != 0) PyErr_Clear();
        } else {
            // The base class's cancel(): nothing is left to ask.
            outcome = PyObject_CallOneArg(n->base_cancel, future);
        }
        Py_XDECREF(exception);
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
    drop_stop_timer(future);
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
