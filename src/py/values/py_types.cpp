// The classes that conversion tests values against by isinstance and builds
// values with, imported once per process.
#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include "py/bind/guard.hpp"
#include "py/values/values.hpp"

namespace zorva::py {

namespace {

std::atomic<bool> settled{false};
const PyTypes* types_cell = nullptr;  // written once, before `settled`
std::mutex init_mutex;
std::atomic<std::thread::id> importing_thread{};

// A new reference to module.attr when it is a class; null (nothing raised)
// otherwise.
PyObject* import_class(const char* module_name, const char* attr) {
    Ref module = Ref::steal(PyImport_ImportModule(module_name));
    Ref cls = module ? Ref::steal(PyObject_GetAttrString(module.get(), attr)) : Ref();
    if (!cls || !PyType_Check(cls.get())) {
        PyErr_Clear();
        return nullptr;
    }
    return cls.release();
}

const PyTypes* import_all() {
    struct Wanted {
        const char* module;
        const char* attr;
        PyObject* PyTypes::*slot;
    };
    static constexpr Wanted wanted[] = {
        {"uuid", "UUID", &PyTypes::uuid},
        {"decimal", "Decimal", &PyTypes::decimal},
        {"datetime", "timedelta", &PyTypes::timedelta},
        {"zorva.datatypes", "Range", &PyTypes::range},
        {"zorva.datatypes", "RelativeDuration", &PyTypes::relative_duration},
    };
    PyTypes found{};
    for (const Wanted& w : wanted) {
        PyObject* cls = import_class(w.module, w.attr);
        if (cls == nullptr) {
            for (const Wanted& got : wanted) Py_XDECREF(found.*got.slot);
            return nullptr;
        }
        found.*w.slot = cls;
    }
    auto* kept = new (std::nothrow) PyTypes(found);  // kept for the life of the process
    if (kept == nullptr) {
        for (const Wanted& got : wanted) Py_XDECREF(found.*got.slot);
    }
    return kept;
}

}  // namespace

const PyTypes* py_types() {
    if (settled.load(std::memory_order_acquire)) return types_cell;
    // Importing runs Python code, which may hand the interpreter lock to
    // another thread; that thread must not block on the mutex while holding
    // the lock the importing thread needs to finish.
    if (importing_thread.load() == std::this_thread::get_id()) return nullptr;  // re-entered by an import
    std::unique_lock lock(init_mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        ReleaseGil released;
        lock.lock();
    }
    if (settled.load(std::memory_order_acquire)) return types_cell;
    importing_thread.store(std::this_thread::get_id());
    types_cell = import_all();
    importing_thread.store(std::thread::id{});
    settled.store(true, std::memory_order_release);
    return types_cell;
}

}  // namespace zorva::py
