#pragma once
// The bridge between runtime tasks and asyncio.
//
// An asynchronous binding converts its Python arguments into C++ values on the
// calling thread (holding the interpreter lock) and then calls spawn(), which
//   - returns a new asyncio Future bound to the caller's running event loop
//     (RuntimeError "no running event loop" when there is none);
//   - runs the C++ task on the runtime's worker threads, without the
//     interpreter lock, on a strand of its own;
//   - when the task ends, posts the outcome to the loop's hub (loop_hub.hpp)
//     without taking the interpreter lock; on the loop's thread, in the
//     caller's contextvars context, unless the Future is already done
//     (cancellation races completion), the converter turns the result into a
//     Python object, or the exception into a Python exception, and sets it on
//     the Future;
//   - when the Future is cancelled, cancels the task (terminal cancellation):
//     its pending operation fails with operation_aborted and the task's frames
//     unwind, running their RAII cleanup;
//   - for a task given a CancelCheck, the Future asks it first, at the very
//     moment of its cancel() call (not on the loop's next turn): a check that
//     refuses leaves the Future pending, cancel() returns False, and the
//     task's outcome is set as usual; unless it comes within a few seconds
//     (kStopWaitSeconds), the Future then ends with CancelledError regardless,
//     noting that what the task did is unknown, and the task is cancelled.
// If the loop is closed by the time the task ends, the result is dropped and
// every reference released. Nothing touches the interpreter once it has
// started to shut down (see python_access.hpp).
//
// Exceptions escaping a task map to Python as: TaskError to its own class and
// message; runtime::TimeoutError to TimeoutError; std::bad_alloc to
// MemoryError; any other exception to RuntimeError with its what() text.
#include <Python.h>

#include <asio/awaitable.hpp>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "py/async/python_access.hpp"
#include "runtime/config.hpp"

namespace zorva::py::async {

// Fails the awaitable with a chosen Python exception class. The class object
// must live for the whole process (a built-in exception or a class the module
// keeps); it is only borrowed, so the error can be made without the lock.
class TaskError : public std::exception {
public:
    TaskError(PyObject* exception_class, std::string message)
        : class_(exception_class), message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    PyObject* exception_class() const noexcept { return class_; }

private:
    PyObject* class_;
    std::string message_;
};

// Runs on the loop thread under the interpreter lock: returns a new reference
// to the result, or null with a Python exception set.
using Completion = std::move_only_function<PyObject*()>;

// The running loop of this thread (RuntimeError "no running event loop"
// when there is none: then null with the exception set).
PyRef running_loop();

// A new asyncio Future bound to `loop`; null with a Python exception set.
// One that `asks` is of a subclass whose cancel() first asks the target that
// watches it (Cancellable::may_cancel).
PyRef new_future(PyObject* loop, bool asks = false);

// Decides, on the loop's thread at the moment the Future's cancel() is
// called, whether the task may still be given up: false refuses.
using CancelCheck = std::function<bool()>;

// On the loop's thread, holding the lock: unless `future` is already done
// (a cancellation won the race), runs `completion` (or turns `error` into
// its Python exception) inside `context` and sets the outcome on the future.
void deliver_outcome(PyObject* future, PyObject* context, const std::exception_ptr& error, Completion& completion);

// Whether the future is still pending (not done, not cancelled).
bool future_pending(PyObject* future);

// Sets `result` (non-null) or the pending Python exception on the future;
// a pending asyncio.CancelledError cancels it instead.
void settle(PyObject* future, PyObject* result);

// Sets asyncio.CancelledError as the pending exception and returns null: a
// converter's way to end its awaitable cancelled.
PyObject* raise_cancelled();
// The same with a note (PEP 678) saying what the cancelled call did; the
// future is then given that exception (it does not count as cancelled()),
// so that whoever awaits it reads the note.
PyObject* raise_cancelled(std::string_view note);

// For the result about to be set on a future made to ask (new_future's
// `asks`): if cancel() comes once the future holds it, before the task that
// awaits it has resumed, that task (which asyncio ends cancelled all the
// same) is given CancelledError with `note`, saying what the call did. On the
// loop's thread, holding the lock, right before the outcome is settled;
// `note` is a constant (its text is made once and kept).
void note_if_cancelled_after(std::string_view note);

// The Python exception for a C++ exception escaping a task (see above), set
// as the pending exception.
void set_python_error(std::exception_ptr error);

class LoopHub;

// What becomes of a task whose loop closes or is collected before it ends:
// it runs to its end and its outcome is dropped (Own), or it is cancelled
// like an awaitable that was (Loop): a database statement that nobody can
// receive the answer of gives its connection back instead of holding it.
enum class Lifetime { Own, Loop };

namespace detail {
PyObject* spawn_completion(asio::awaitable<Completion> task, Lifetime lifetime, CancelCheck check = {});
// Hands the outcome to an existing future of the hub's loop instead of a new
// one. False with a Python exception set when the task could not start.
bool spawn_completion_into(const std::shared_ptr<LoopHub>& hub, PyRef future, PyRef context,
                           asio::awaitable<Completion> task, Lifetime lifetime, CancelCheck check = {});

template <class T, class Convert>
asio::awaitable<Completion> finish_with(asio::awaitable<T> task, Convert convert) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        co_return Completion([convert = std::move(convert)]() mutable -> PyObject* { return convert(); });
    } else {
        T value = co_await std::move(task);
        co_return Completion([convert = std::move(convert), value = std::move(value)]() mutable -> PyObject* {
            return convert(std::move(value));
        });
    }
}
}  // namespace detail

// Returns a new reference to the Future, or null with a Python exception set.
// `convert` is called as convert(T&&) (convert() for void tasks) on the loop
// thread under the interpreter lock; it must return a new reference or null
// with an exception set. Python references it captures must be PyRef, since it
// may be destroyed on a runtime thread.
template <class T, class Convert>
PyObject* spawn(asio::awaitable<T> task, Convert convert, Lifetime lifetime = Lifetime::Own, CancelCheck check = {}) {
    return detail::spawn_completion(detail::finish_with(std::move(task), std::move(convert)), lifetime,
                                    std::move(check));
}

// As spawn(), for a future that already exists on the loop of `hub` (its
// caller's context is `context`): a call that began on the loop and goes on
// on the runtime. On the loop's thread, holding the lock.
template <class T, class Convert>
bool spawn_into(const std::shared_ptr<LoopHub>& hub, PyRef future, PyRef context, asio::awaitable<T> task,
                Convert convert, Lifetime lifetime = Lifetime::Own, CancelCheck check = {}) {
    return detail::spawn_completion_into(hub, std::move(future), std::move(context),
                                         detail::finish_with(std::move(task), std::move(convert)), lifetime,
                                         std::move(check));
}

// A task without a result resolves to None.
PyObject* spawn(asio::awaitable<void> task);

// Installs the runtime configuration (the module calls this during
// initialisation). Starts nothing; has no effect once the runtime is running.
void install_runtime_config(const runtime::Config& config = {});

// Whether the runtime has been started (by the first spawn()).
bool runtime_started() noexcept;

// Tasks spawned whose bookkeeping is still alive (for tests).
std::size_t live_tasks() noexcept;

}  // namespace zorva::py::async
