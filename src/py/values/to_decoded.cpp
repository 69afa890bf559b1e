// Python objects to DecodedValue. The common kinds are decided by type flags
// before any isinstance test or import; the order of the tests decides what a
// value that fits several kinds becomes (True is a bool, not an int; a
// datetime is not a date).
#include <fmt/format.h>

#include <limits>

#include "py/bind/convert.hpp"
#include "py/values/datetimes.hpp"
#include "py/values/recursion_guard.hpp"
#include "py/values/values.hpp"

namespace zorva::py {

namespace {

using value::DecodedValue;

constexpr const char* kWhileConverting = " while converting a value for the database";

// The characters belong to the str object, so they are copied out: callers may release that object
// right after.
std::string utf8(PyObject* str) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(str, &size);  // fails on lone surrogates
    if (data == nullptr) throw Raised{};
    return std::string(data, static_cast<std::size_t>(size));
}

// An integer attribute within [min, max]; the interpreter's TypeError for a
// non-integer and OverflowError beyond the width.
std::int64_t int_attr(PyObject* obj, const char* name, std::int64_t min, std::int64_t max) {
    Ref attr = Ref::checked(PyObject_GetAttrString(obj, name));
    const long long v = PyLong_AsLongLong(attr.get());
    // -1 is also a valid value; only a set exception makes it an error.
    if (v == -1 && PyErr_Occurred()) throw Raised{};
    // Matters for the 32-bit bounds: days = 3,000,000,000 fits a long long but is refused here.
    // Beyond 64 bits, PyLong_AsLongLong has already raised.
    if (v < min || v > max) {
        raise(PyExc_OverflowError, fmt::format("Python int too large to convert to a {}-bit integer ({} = {})",
                                               max == std::numeric_limits<std::int32_t>::max() ? 32 : 64, name, v));
    }
    return v;
}
std::int32_t i32_attr(PyObject* obj, const char* name) {
    return static_cast<std::int32_t>(
        int_attr(obj, name, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
std::int64_t i64_attr(PyObject* obj, const char* name) {
    return int_attr(obj, name, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

bool is_instance(PyObject* obj, PyObject* cls) {
    const int r = PyObject_IsInstance(obj, cls);
    // The test can run a class's own __instancecheck__, so it may fail with an exception as well
    // as answer yes or no.
    if (r < 0) throw Raised{};
    return r != 0;
}

DecodedValue uuid_value(PyObject* v) {
    Ref bytes = Ref::checked(PyObject_GetAttrString(v, "bytes"));
    // A view into `bytes`, which must therefore stay alive until the copy at the end.
    std::string_view data;
    if (PyBytes_Check(bytes.get())) {
        data = std::string_view(PyBytes_AS_STRING(bytes.get()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.get())));
    } else if (PyByteArray_Check(bytes.get())) {
        data = std::string_view(PyByteArray_AS_STRING(bytes.get()),
                                static_cast<std::size_t>(PyByteArray_GET_SIZE(bytes.get())));
    } else {
        raise_cannot_convert(bytes.get(), "bytes");
    }
    // A UUID subclass may compute `bytes`; anything but 16 bytes is not a UUID.
    if (data.size() != 16) {
        raise(PyExc_ValueError,
              fmt::format("a UUID must be 16 bytes long, but the 'bytes' of this '{}' are {} bytes long",
                          type_name(v), data.size()));
    }
    value::Uuid out;
    std::copy(data.begin(), data.end(), out.value.begin());
    return out;
}

// Python keeps a negative timedelta as negative days plus a positive remainder, and the parts are
// passed on like that, not folded together: minus one microsecond is days -1, seconds 86,399 and
// microseconds 999,999, giving an Interval of 0 months, -1 days and 86,399,999,999 microseconds.
DecodedValue timedelta_value(PyObject* v) {
    const std::int32_t days = i32_attr(v, "days");
    const std::int64_t seconds = i64_attr(v, "seconds");
    const std::int64_t micros = i64_attr(v, "microseconds");
    std::int64_t total = 0;
    // A plain timedelta has fewer than 86,400 seconds and cannot overflow here, but the attributes
    // are looked up by name and a subclass may return larger ones.
    if (__builtin_mul_overflow(seconds, std::int64_t{1'000'000}, &total) ||
        __builtin_add_overflow(total, micros, &total)) {
        raise(PyExc_OverflowError, "timedelta seconds and microseconds do not fit in 64-bit microseconds");
    }
    return value::Interval{0, days, total};
}

// Months, days and microseconds stay separate because a month has no fixed number of days;
// converting one into another would change the value.
DecodedValue relative_duration_value(PyObject* v) {
    const std::int32_t months = i32_attr(v, "months");
    const std::int32_t days = i32_attr(v, "days");
    const std::int64_t micros = i64_attr(v, "microseconds");
    return value::Interval{months, days, micros};
}

DecodedValue range_value(PyObject* v) {
    const auto attr = [&](const char* name) { return Ref::checked(PyObject_GetAttrString(v, name)); };
    const bool empty = boolean(attr("empty").get());
    Ref lower = attr("lower");
    Ref upper = attr("upper");
    const bool inc_lower = boolean(attr("inc_lower").get());
    const bool inc_upper = boolean(attr("inc_upper").get());
    const auto bound = [](const Ref& b) -> std::unique_ptr<DecodedValue> {
        // None means there is no bound on that side, held as a null pointer and not as a database
        // Null. ToPython turns the null pointer back into None.
        if (b.get() == Py_None) return nullptr;
        return std::make_unique<DecodedValue>(py_to_cached(b.get()));
    };
    auto lower_value = bound(lower);
    auto upper_value = bound(upper);
    return value::Range(std::move(lower_value), std::move(upper_value), inc_lower, inc_upper, empty);
}

// Pairs are appended in the dict's own iteration order, and each value goes back through
// py_to_cached, so nested containers recurse from here.
DecodedValue object_value(PyObject* dict) {
    value::Object out;
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* item = nullptr;
    while (PyDict_Next(dict, &pos, &key, &item)) {
        // Converting an item may run Python code that changes the dict: hold
        // on to this pair while it is converted.
        Ref held_key = Ref::borrow(key);
        Ref held_item = Ref::borrow(item);
        std::string k = text(held_key.get());
        out.pairs.emplace_back(std::move(k), py_to_cached(held_item.get()));
    }
    return out;
}

DecodedValue array_value(PyObject* list) {
    value::Array out;
    out.items.reserve(static_cast<std::size_t>(PyList_GET_SIZE(list)));
    // The size is read again on every turn and the item is held by a reference, because converting
    // an item may run Python code that shrinks the list. A size saved beforehand could lead to a
    // read past the end.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
        Ref item = Ref::borrow(PyList_GET_ITEM(list, i));
        out.items.push_back(py_to_cached(item.get()));
    }
    return out;
}

DecodedValue composite_value(PyObject* v) {
    value::Composite out;
    if (PyTuple_Check(v)) {
        out.items.reserve(static_cast<std::size_t>(PyTuple_GET_SIZE(v)));
        // Unlike a list, a tuple cannot be resized by Python code and keeps its items alive, so
        // borrowed items are enough.
        for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(v); ++i) out.items.push_back(py_to_cached(PyTuple_GET_ITEM(v, i)));
        return out;
    }
    // The last resort for objects of no known kind: whatever has a length and accepts the indexes
    // 0 to n - 1 is read as a composite. A non-empty set has a length but no indexing, so it ends
    // in the interpreter's TypeError from PyObject_GetItem.
    const Py_ssize_t n = PyObject_Length(v);
    if (n < 0) {
        // The interpreter's complaint about a missing len() would mean little to the caller, so it
        // is replaced by an error naming the type.
        PyErr_Clear();
        Ref name = Ref::checked(PyType_GetName(Py_TYPE(v)));
        raise(PyExc_ValueError,
              fmt::format("cannot convert a value of type {} to a database value", utf8(name.get())));
    }
    out.items.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        Ref index = Ref::checked(PyLong_FromSsize_t(i));
        Ref item = Ref::checked(PyObject_GetItem(v, index.get()));
        out.items.push_back(py_to_cached(item.get()));
    }
    return out;
}

}  // namespace

// Throws Raised with a Python exception set when a value is refused. The container helpers above
// call back into this function for each element, so a refusal deep inside a nested value ends the
// whole conversion.
DecodedValue py_to_cached(PyObject* v) {
    if (v == Py_None) return value::Null{};
    if (Py_IS_TYPE(v, &PyBool_Type)) return value::Bool{v == Py_True};
    if (PyLong_Check(v)) {
        const long long n = PyLong_AsLongLong(v);
        // An int outside 64 bits, such as 2**63, is refused with OverflowError and not rounded or
        // turned into a Decimal.
        if (n == -1 && PyErr_Occurred()) throw Raised{};
        return value::I64{n};
    }
    if (PyFloat_Check(v)) return value::F64{PyFloat_AS_DOUBLE(v)};
    if (PyUnicode_Check(v)) return value::Str{utf8(v)};
    if (PyBytes_Check(v)) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(v));
        return value::Bytes{std::vector<std::uint8_t>(data, data + PyBytes_GET_SIZE(v))};
    }

    const PyTypes* types = py_types();
    // Null after a failed import, which py_types remembers, so later calls end here too. It is
    // also null when the import itself leads back here on the same thread.
    if (types == nullptr) raise(PyExc_ValueError, "could not import the stdlib types zorva decodes into");
    if (is_instance(v, types->uuid)) return uuid_value(v);
    if (is_instance(v, types->decimal)) {
        // The text form keeps every digit and the scale: Decimal("1.50") stays 1.50, which a
        // double could not record.
        Ref str = Ref::checked(PyObject_Str(v));
        return value::Decimal{utf8(str.get())};
    }
    if (is_instance(v, types->timedelta)) return timedelta_value(v);
    if (is_instance(v, types->relative_duration)) return relative_duration_value(v);
    // An empty result means only that the value is none of the date and time types; a refusal
    // throws instead.
    if (auto dt = datetimes::to_cached(v)) return std::move(*dt);

    // The kinds above hold no nested values and need no guard. From here on, it is held until the
    // return, so it counts the open levels: [[[1]]] has three guards active when the 1 is
    // converted.
    RecursionGuard nesting(kWhileConverting);
    // Ranges, dicts and lists must be tested before composite_value, which would try to read them
    // by length and index.
    if (is_instance(v, types->range)) return range_value(v);
    if (PyDict_Check(v)) return object_value(v);
    if (PyList_Check(v)) return array_value(v);
    return composite_value(v);
}

}  // namespace zorva::py
