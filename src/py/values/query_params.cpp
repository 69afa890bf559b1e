/*
 * Turns a Python sequence of statement values into DecodedValues in order, and rewords a refusal
 * so that it names the parameter at fault. The converter settles the length first, which rejects
 * unsuitable arguments, then fetches and converts the items by index. When a conversion throws
 * Raised, the Python exception is still set and the rewording reads it from there, so nothing may
 * clear it in between.
 */
#include "py/values/query_params.hpp"

#include <fmt/format.h>

#include "py/bind/convert.hpp"
#include "py/values/values.hpp"

namespace zorva::py {

Py_ssize_t params_length(PyObject* params) {
    // Text and bytes pass PySequence_Check, so they are excluded by type: "abc" would otherwise
    // count as three parameters.
    if (PyUnicode_Check(params) || PyBytes_Check(params) || PyByteArray_Check(params) || !PySequence_Check(params)) {
        raise(PyExc_TypeError,
              fmt::format("params must be a list or a tuple of the statement's values, not '{}'", type_name(params)));
    }
    const Py_ssize_t n = PySequence_Size(params);
    if (n < 0) throw Raised{};
    return n;
}

void reraise_for_parameter(std::size_t position, std::string_view name) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError) && !PyErr_ExceptionMatches(PyExc_ValueError) &&
        !PyErr_ExceptionMatches(PyExc_OverflowError)) {
        throw Raised{};
    }
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    // The fetched value may not yet be an exception instance; normalizing makes it one, so that it
    // can carry the traceback and serve as the cause.
    PyErr_NormalizeException(&type, &value, &traceback);
    Ref cause = Ref::steal(value);
    Ref cause_type = Ref::steal(type);
    Ref cause_traceback = Ref::steal(traceback);
    if (cause_traceback) PyException_SetTraceback(cause.get(), cause_traceback.get());
    Ref text = Ref::checked(PyObject_Str(cause.get()));
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text.get(), &size);
    if (utf8 == nullptr) throw Raised{};
    const std::string_view reason(utf8, static_cast<std::size_t>(size));
    const std::string message = name.empty() ? fmt::format("parameter ${}: {}", position, reason)
                                             : fmt::format("parameter ${} (${}): {}", position, name, reason);
    Ref refused = Ref::checked(PyObject_CallOneArg(PyExc_ValueError, to_python(message).get()));
    // Both setters take over a reference: the first gets a new one, the second the one `cause`
    // held.
    PyException_SetCause(refused.get(), Py_NewRef(cause.get()));
    PyException_SetContext(refused.get(), cause.release());
    PyErr_SetObject(PyExc_ValueError, refused.get());
    throw Raised{};
}

std::vector<value::DecodedValue> QueryParamsConverter::operator()(PyObject* params) const {
    const Py_ssize_t n = params_length(params);
    std::vector<value::DecodedValue> out;
    out.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        // Outside the try block: a failure to fetch the item is no refusal of its value and passes
        // on unchanged.
        Ref item = Ref::checked(PySequence_GetItem(params, i));
        try {
            out.push_back(py_to_cached(item.get()));
        } catch (const Raised&) {
            reraise_for_parameter(static_cast<std::size_t>(i) + 1, {});
        }
    }
    return out;
}

}  // namespace zorva::py
