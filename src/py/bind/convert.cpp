// Converters between Python values and C++ values.
#include "py/bind/convert.hpp"

#include <fmt/format.h>

namespace zorva::py {

// PyType_GetName gives the bare class name, while the tp_name fallback may carry a module prefix,
// as in "zorva._core.OnDeletePolicy".
std::string type_name(PyObject* obj) {
    Ref name = Ref::steal(PyType_GetName(Py_TYPE(obj)));
    if (name) {
        Py_ssize_t size = 0;
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(name.get(), &size)) {
            return std::string(utf8, static_cast<std::size_t>(size));
        }
    }
    // Reached when the name lookup or its UTF-8 encoding failed; that error is dropped because the
    // name is only wanted for a message.
    PyErr_Clear();
    return Py_TYPE(obj)->tp_name;
}

void raise_cannot_convert(PyObject* obj, std::string_view target) {
    raise(PyExc_TypeError, fmt::format("'{}' object cannot be converted to '{}'", type_name(obj), target));
}

std::string TextConverter::operator()(PyObject* obj) const {
    if (!PyUnicode_Check(obj)) raise_cannot_convert(obj, "str");
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &size);  // fails on lone surrogates
    if (utf8 == nullptr) throw Raised{};
    // Copying by length keeps any NUL characters inside the str.
    return std::string(utf8, static_cast<std::size_t>(size));
}

namespace {

// numpy's boolean scalar type is numpy.bool_ (numpy.bool since numpy 2).
bool is_numpy_bool(PyObject* obj) {
    auto* type = reinterpret_cast<PyObject*>(Py_TYPE(obj));
    Ref module = Ref::steal(PyObject_GetAttrString(type, "__module__"));
    Ref name = module ? Ref::steal(PyObject_GetAttrString(type, "__name__")) : Ref();
    const bool found = module && name && PyUnicode_Check(module.get()) && PyUnicode_Check(name.get()) &&
                       PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0 &&
                       (PyUnicode_CompareWithASCIIString(name.get(), "bool_") == 0 ||
                        PyUnicode_CompareWithASCIIString(name.get(), "bool") == 0);
    // A failed attribute lookup only means "not numpy's boolean", so its exception must not stay
    // set behind a normal return.
    PyErr_Clear();
    return found;
}

}  // namespace

bool BoolConverter::operator()(PyObject* obj) const {
    // True and False are singletons, so identity is enough; the int 1 matches neither and ends in
    // the TypeError below.
    if (obj == Py_True) return true;
    if (obj == Py_False) return false;
    if (is_numpy_bool(obj)) {
        const int truth = PyObject_IsTrue(obj);
        if (truth < 0) throw Raised{};
        return truth != 0;
    }
    raise_cannot_convert(obj, "bool");
}

namespace detail {

// For u8, max is 255: 256 fits the C type and is refused by the comparison with max, while -1 or
// 2**64 already fails inside PyLong_AsUnsignedLongLong.
std::uint64_t to_unsigned(PyObject* obj, std::uint64_t max) {
    Ref index = Ref::checked(PyNumber_Index(obj));  // TypeError for values without an integer value
    const unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
    // The error marker is also the valid value 2**64 - 1, so only a pending exception tells the
    // two apart.
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw Raised{};
    if (value > max) raise(PyExc_OverflowError, "int too big to convert");
    return value;
}

std::int64_t to_signed(PyObject* obj, std::int64_t min, std::int64_t max) {
    Ref index = Ref::checked(PyNumber_Index(obj));
    const long long value = PyLong_AsLongLong(index.get());
    // -1 is an ordinary value here as well as the error marker.
    if (value == -1 && PyErr_Occurred()) throw Raised{};
    if (value > max) raise(PyExc_OverflowError, "int too big to convert");
    if (value < min) raise(PyExc_OverflowError, "int too small to convert");
    return value;
}

Py_ssize_t sequence_length(PyObject* obj) {
    // A str passes PySequence_Check, so it has to be refused first.
    if (PyUnicode_Check(obj)) raise(PyExc_TypeError, "Can't extract `str` to `Vec`");
    if (!PySequence_Check(obj)) raise_cannot_convert(obj, "Sequence");
    const Py_ssize_t n = PySequence_Size(obj);
    // A class's own __len__ may raise; its exception is passed on unchanged.
    if (n < 0) throw Raised{};
    return n;
}

// TupleConverter reads items with the unchecked PyTuple_GET_ITEM, so both the type and the exact
// length must be settled here first.
void check_tuple(PyObject* obj, Py_ssize_t size) {
    if (!PyTuple_Check(obj)) raise_cannot_convert(obj, "tuple");
    if (PyTuple_GET_SIZE(obj) != size) {
        raise(PyExc_TypeError,
              fmt::format("expected a tuple of length {}, got one of length {}", size, PyTuple_GET_SIZE(obj)));
    }
}

}  // namespace detail

// The text must be valid UTF-8: decoding is strict, and bad bytes raise UnicodeDecodeError.
Ref to_python(std::string_view text) {
    return Ref::checked(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}
Ref to_python_bool(bool value) { return Ref::borrow(value ? Py_True : Py_False); }
Ref to_python_signed(long long value) { return Ref::checked(PyLong_FromLongLong(value)); }
// Kept apart from the signed version because values above 2**63 - 1 would turn negative there.
Ref to_python_unsigned(unsigned long long value) { return Ref::checked(PyLong_FromUnsignedLongLong(value)); }
Ref to_python(double value) { return Ref::checked(PyFloat_FromDouble(value)); }

}  // namespace zorva::py
