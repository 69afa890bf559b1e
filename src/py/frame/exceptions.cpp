// ZorvaCacheError and ZorvaPgconError: plain subclasses of Exception.
#include "py/frame/exceptions.hpp"

namespace zorva::py {

namespace {

PyObject* exception_class(PyObject*& cell, const char* qualified_name, const char* doc) noexcept {
    if (cell != nullptr) return cell;
    // Creation runs under the interpreter lock, which serialises first uses.
    // Should the lock be dropped while the class is made and another thread
    // finish first, the class that was stored first is the one kept.
    PyObject* created = PyErr_NewExceptionWithDoc(qualified_name, doc, nullptr, nullptr);
    if (created == nullptr) return nullptr;
    if (cell == nullptr) {
        cell = created;  // kept for the life of the process
    } else {
        Py_DECREF(created);
    }
    return cell;
}

PyObject* cache_error_cell = nullptr;
PyObject* pgcon_error_cell = nullptr;

[[noreturn]] void raise_with(PyObject* cls, std::string_view message) {
    if (cls == nullptr) throw Raised{};
    raise(cls, message);
}

}  // namespace

PyObject* cache_error_class() noexcept {
    return exception_class(cache_error_cell, "zorva._core.ZorvaCacheError",
                           "Raised on a cache storage failure (LMDB, serialization, or value encoding).");
}

PyObject* pgcon_error_class() noexcept {
    return exception_class(
        pgcon_error_cell, "zorva._core.ZorvaPgconError",
        "Raised for pgcon usage errors that aren't a Postgres response at all (e.g. calling a method on an "
        "already committed/rolled-back transaction) \xe2\x80\x94 real Postgres errors are mapped to "
        "zorva.exceptions.* instead (see pgcon_err in pgcon).");
}

void raise_cache_error(std::string_view message) { raise_with(cache_error_class(), message); }
void raise_pgcon_error(std::string_view message) { raise_with(pgcon_error_class(), message); }

}  // namespace zorva::py
