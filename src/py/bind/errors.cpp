// Fetching, raising and annotating Python exceptions across interpreter versions.
#include "py/bind/ref.hpp"

#include <string>

namespace zorva::py {

Ref fetch_error() noexcept {
#if PY_VERSION_HEX >= 0x030C0000
    return Ref::steal(PyErr_GetRaisedException());
#else
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    if (type == nullptr) return {};
    PyErr_NormalizeException(&type, &value, &tb);
    if (tb != nullptr && value != nullptr) PyException_SetTraceback(value, tb);
    Py_XDECREF(type);
    Py_XDECREF(tb);
    return Ref::steal(value);
#endif
}

void set_error(const Ref& exc) noexcept {
    PyObject* obj = exc.get();
    if (obj == nullptr) {
        PyErr_SetString(PyExc_SystemError, "internal error: no exception to raise");
        return;
    }
    if (!PyExceptionInstance_Check(obj)) {
        PyErr_Format(PyExc_TypeError, "exceptions must derive from BaseException, not '%.200s'",
                     Py_TYPE(obj)->tp_name);
        return;
    }
    // PyErr_SetObject keeps the instance as it is and links the exception being
    // handled (if any) as its __context__, as the `raise` statement does.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(obj)), obj);
}

void add_note_to_raised(std::string_view note) noexcept {
    Ref exc = fetch_error();
    if (!exc) return;
    // Python 3.11 has no C API for notes: keep the __notes__ list by hand,
    // exactly as BaseException.add_note does.
    Ref text = Ref::steal(PyUnicode_FromStringAndSize(note.data(), static_cast<Py_ssize_t>(note.size())));
    if (text) {
        Ref notes = Ref::steal(PyObject_GetAttrString(exc.get(), "__notes__"));
        if (!notes && PyErr_ExceptionMatches(PyExc_AttributeError)) {
            PyErr_Clear();
            notes = Ref::steal(PyList_New(0));
            if (notes && PyObject_SetAttrString(exc.get(), "__notes__", notes.get()) < 0) notes = Ref();
        }
        if (notes && PyList_Check(notes.get())) (void)PyList_Append(notes.get(), text.get());
    }
    // Failing to annotate must not replace the exception being annotated.
    PyErr_Clear();
#if PY_VERSION_HEX >= 0x030C0000
    PyErr_SetRaisedException(exc.release());
#else
    PyObject* value = exc.release();
    PyErr_Restore(Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(value))), value, PyException_GetTraceback(value));
#endif
}

void set_error(PyObject* type, std::string_view message) noexcept {
    // A message may quote bytes from outside; it must never fail to decode.
    Ref text = Ref::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
    if (!text) return;  // the decoding or memory error stays raised
    PyErr_SetObject(type, text.get());
}

void raise(PyObject* type, std::string_view message) {
    set_error(type, message);
    throw Raised{};
}

void raise_internal(std::string_view message) { raise(PyExc_SystemError, message); }

}  // namespace zorva::py

#include "py/bind/guard.hpp"

#include <atomic>
#include <chrono>
#include <exception>
#include <new>
#include <stdexcept>
#include <thread>

namespace zorva::py {

void set_error_from_current_exception() noexcept {
    try {
        throw;
    } catch (const Raised&) {
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_SystemError, "internal error: a binding failed without setting an exception");
        }
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::length_error&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        set_error(PyExc_SystemError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_SystemError, "internal error: unknown C++ exception");
    }
}

namespace {

// The thread that runs the exit hooks, which then finalises the interpreter:
// it keeps the lock and runs finalisers, which may call into the module.
std::atomic<std::thread::id> exiting_thread{};

PyObject* mark_exiting(PyObject*, PyObject*) {
    exiting_thread.store(std::this_thread::get_id());
    exit_watch::exiting.store(true);
    Py_RETURN_NONE;
}

PyMethodDef mark_exiting_def = {"_zorva_mark_exiting", mark_exiting, METH_NOARGS, nullptr};

}  // namespace

void watch_interpreter_exit() {
    static bool registered = false;  // under the interpreter lock
    if (registered) return;
    Ref atexit = Ref::checked(PyImport_ImportModule("atexit"));
    Ref hook = Ref::checked(PyCFunction_New(&mark_exiting_def, nullptr));
    Ref done = Ref::checked(PyObject_CallMethod(atexit.get(), "register", "(O)", hook.get()));
    registered = true;
}

bool exit_watch::thread_ending() noexcept { return interpreter_finalizing() && PyGILState_Check() == 0; }

bool interpreter_finalizing() noexcept {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing() != 0;
#else
    return _Py_IsFinalizing() != 0;
#endif
}

ReleaseGil::~ReleaseGil() noexcept(false) {
    if (exit_watch::exiting.load() && interpreter_finalizing() &&
        exiting_thread.load() != std::this_thread::get_id()) {
        // The process is ending: this thread never runs Python again.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    PyEval_RestoreThread(state_);
}

}  // namespace zorva::py
