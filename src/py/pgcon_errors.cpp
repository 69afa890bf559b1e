// Mapping of pgcon::Error to zorva.exceptions.
#include "py/pgcon_errors.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/schema/qualified_name.hpp"
#include "py/bind/convert.hpp"
#include "py/bind/guard.hpp"

namespace zorva::py {

namespace {

constexpr std::string_view kHierarchyMissing = "zorva.exceptions must define the core exception hierarchy";

// The schema as users name it: the default module lives in "public".
std::string_view shown_schema(std::string_view schema) { return schema == "public" ? "default" : schema; }

// The text of the exception being raised, for an internal-error message.
std::string raised_text() {
    Ref exc = fetch_error();
    if (!exc) return {};
    Ref text = Ref::steal(PyObject_Str(exc.get()));
    if (text) {
        Py_ssize_t size = 0;
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(text.get(), &size)) {
            return fmt::format("{}: {}", type_name(exc.get()), std::string_view(utf8, static_cast<std::size_t>(size)));
        }
    }
    PyErr_Clear();
    return type_name(exc.get());
}

// The exception class zorva.exceptions.<name>, or null after setting the
// internal error that says the package lacks it.
Ref exception_class(const char* name) {
    Ref module = Ref::steal(PyImport_ImportModule("zorva.exceptions"));
    Ref cls = module ? Ref::steal(PyObject_GetAttrString(module.get(), name)) : Ref();
    if (cls) return cls;
    const std::string cause = raised_text();
    set_error(PyExc_SystemError, fmt::format("{} (zorva.exceptions.{} is unavailable: {})", kHierarchyMissing, name,
                                             cause));
    return {};
}

// Sets a text attribute when there is a text; an instance that refuses the
// attribute is still the exception to raise.
void set_text_attribute(PyObject* exc, const char* name, const std::optional<std::string>& value) {
    if (!value) return;
    Ref text = Ref::steal(PyUnicode_DecodeUTF8(value->data(), static_cast<Py_ssize_t>(value->size()), "replace"));
    if (!text || PyObject_SetAttrString(exc, name, text.get()) < 0) PyErr_Clear();
}

// Builds the exception; returns it, or null with the failure raised.
Ref build(const PgconErrorChoice& choice) {
    const char* class_name = choice.class_name;
    const std::string& message = choice.message;
    Ref cls = class_name == std::string_view(kValueError) ? Ref::borrow(PyExc_ValueError) : exception_class(class_name);
    if (!cls) return {};
    Ref text = Ref::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
    if (!text) return {};
    Ref exc = Ref::steal(PyObject_CallOneArg(cls.get(), text.get()));
    if (!exc) return {};
    if (!PyExceptionInstance_Check(exc.get())) {
        set_error(PyExc_TypeError, fmt::format("zorva.exceptions.{} returned a '{}' object, not an exception",
                                               class_name, type_name(exc.get())));
        return {};
    }
    set_text_attribute(exc.get(), "sqlstate", choice.sqlstate);
    set_text_attribute(exc.get(), "detail", choice.detail);
    set_text_attribute(exc.get(), "constraint_name", choice.constraint);
    if (choice.note) {
        Ref note = Ref::steal(PyUnicode_DecodeUTF8(choice.note->data(), static_cast<Py_ssize_t>(choice.note->size()),
                                                   "replace"));
        if (!note) return {};
        Ref added = Ref::steal(PyObject_CallMethod(exc.get(), "add_note", "O", note.get()));
        if (!added) return {};
    }
    return exc;
}

// The built exception, or the exception of the failure to build it. Needs the
// interpreter lock.
Ref exception_for(const PgconErrorChoice& choice) {
    try {
        if (Ref exc = build(choice)) return exc;
    } catch (...) {
        if (foreign_unwinding()) throw;
        set_error_from_current_exception();
    }
    if (Ref failure = fetch_error()) return failure;
    return Ref::steal(PyObject_CallFunction(PyExc_SystemError, "s", "internal error: no exception was built"));
}

async::PyRef mapped_on_any_thread(const PgconErrorChoice& choice) {
    auto lease = async::enter_python();
    if (!lease) return {};
    return async::PyRef::steal(exception_for(choice).release());
}

[[noreturn]] void raise_choice(const PgconErrorChoice& choice) {
    Ref exc = exception_for(choice);
    set_error(exc);
    throw Raised{};
}

}  // namespace

std::string qualify_quoted_names(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        if (s[i] != '"' || i + 1 == n) {
            out += s[i++];
            continue;
        }
        // A and B are ASCII-delimited, so a byte scan finds the same pairs a
        // character scan would.
        const std::size_t a_end = s.find('"', i + 1);
        if (a_end != std::string_view::npos && a_end > i + 1 && a_end + 2 < n && s[a_end + 1] == '.' &&
            s[a_end + 2] == '"') {
            const std::size_t b_start = a_end + 3;
            const std::size_t b_end = s.find('"', b_start);
            if (b_end != std::string_view::npos && b_end > b_start) {
                out += '\'';
                out += schema::qualified_name(s.substr(i + 1, a_end - i - 1), s.substr(b_start, b_end - b_start));
                out += '\'';
                i = b_end + 1;
                continue;
            }
        }
        out += '"';
        ++i;
    }
    return out;
}

namespace {

// Whether the server's message is no more than the name of its condition or
// its SQLSTATE, as a PL/pgSQL RAISE gives it without a MESSAGE (a check
// function's "unique_violation").
bool names_only_its_condition(const pgcon::DbError& db) {
    if (db.message.empty()) return false;
    if (db.message == db.code) return true;
    return std::ranges::all_of(db.message,
                               [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The server's message, rewritten by the qualified-name rule; one that names
// only its condition is followed by the constraint and the detail the server
// gave besides, which say what was violated.
std::string general_message(const pgcon::Error& error, const pgcon::DbError* db) {
    std::string message = qualify_quoted_names(error.pg_message());
    if (db == nullptr || !names_only_its_condition(*db)) return message;
    if (db->constraint) message += fmt::format(" of \"{}\"", *db->constraint);
    if (db->detail) message += fmt::format(": {}", *db->detail);
    return message;
}

}  // namespace

PgconErrorChoice choose_pgcon_err(const pgcon::Error& error) {
    // A parameter refused by the encoder is the caller's value, not a failure
    // of the database: Python's own error for a value out of range.
    if (const auto* refused = error.unrepresentable_value()) return {kValueError, refused->display(), std::nullopt};
    PgconErrorChoice choice{"QueryError", {}, error.sqlstate()};
    const pgcon::DbError* db = error.db_error();
    if (db != nullptr) {
        choice.detail = db->detail;
        choice.constraint = db->constraint;
    }
    const auto& sqlstate = choice.sqlstate;
    if (sqlstate == "40001" || sqlstate == "40P01") {
        choice.class_name = sqlstate == "40001" ? "TransactionSerializationError" : "TransactionDeadlockError";
        choice.message = error.pg_message();
        return choice;
    }
    if (sqlstate == "23514") {
        if (auto scalar = error.violated_scalar()) {
            choice.message = fmt::format("value violates a check constraint for scalar type '{}::{}'",
                                         shown_schema(scalar->first), scalar->second);
            return choice;
        }
        if (auto table = error.violated_table()) {
            choice.message = fmt::format("value violates a check constraint for object type '{}::{}'",
                                         shown_schema(table->first), table->second);
            return choice;
        }
    }
    choice.message = general_message(error, db);
    return choice;
}

PgconErrorChoice choose_pgcon_connect_err(const pgcon::Error& error) {
    const auto* pool = error.pool_error();
    const bool timed_out = pool != nullptr && pool->is_timeout();
    return {timed_out ? "ConnectionTimeoutError" : "ConnectionFailedError", error.pg_message(), std::nullopt};
}

async::PyRef pgcon_err(pgcon::Error error) {
    try {
        return mapped_on_any_thread(choose_pgcon_err(error));
    } catch (...) {
        if (foreign_unwinding()) throw;
        // Only memory can run out while choosing; the caller gets no exception
        // object, as when the interpreter is gone.
        return {};
    }
}

async::PyRef pgcon_connect_err(pgcon::Error error) {
    try {
        return mapped_on_any_thread(choose_pgcon_connect_err(error));
    } catch (...) {
        if (foreign_unwinding()) throw;
        return {};
    }
}

void raise_pgcon_err(pgcon::Error error) { raise_choice(choose_pgcon_err(error)); }

void raise_pgcon_err(pgcon::Error error, std::string_view note) {
    auto choice = choose_pgcon_err(error);
    choice.note = std::string(note);
    raise_choice(choice);
}

void raise_pgcon_connect_err(pgcon::Error error) { raise_choice(choose_pgcon_connect_err(error)); }

Ref package_exception(const char* class_name, std::string_view message) {
    try {
        return exception_for(PgconErrorChoice{class_name, std::string(message), std::nullopt});
    } catch (...) {
        if (foreign_unwinding()) throw;
        set_error_from_current_exception();
        return fetch_error();
    }
}

}  // namespace zorva::py
