// DecodedValue to new Python objects.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "common/text/ascii.hpp"
#include "py/bind/convert.hpp"
#include "py/values/datetimes.hpp"
#include "py/values/recursion_guard.hpp"
#include "py/values/values.hpp"
#include "value/infinity.hpp"

namespace zorva::py {

namespace {

using value::DecodedValue;

constexpr const char* kWhileConverting = " while converting a database value to Python";

const PyTypes& types_or_raise() {
    const PyTypes* types = py_types();
    if (types == nullptr) raise(PyExc_ValueError, "could not import the stdlib types zorva decodes into");
    return *types;
}

Ref str_of(std::string_view text) {
    return Ref::checked(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
}

Ref call(PyObject* callable, std::initializer_list<PyObject*> args) {
    return Ref::checked(PyObject_Vectorcall(callable, const_cast<PyObject**>(args.begin()), args.size(), nullptr));
}

// UUID(bytes=...) does in Python what this does in C: the 16 bytes read as a
// big-endian int into the slot `int`, and SafeUUID.unknown into `is_safe`.
// Rows carry many UUIDs, and the Python initialiser costs more than the rest
// of a row's conversion. The slots are found once; a UUID class without them
// (another uuid module) is called instead.
struct UuidSlots {
    PyObject* int_slot = nullptr;  // null: call the class
    PyObject* is_safe_slot = nullptr;
    PyObject* unknown = nullptr;
};

UuidSlots find_uuid_slots(PyObject* uuid_class) {
    UuidSlots found;
    PyObject* dict = reinterpret_cast<PyTypeObject*>(uuid_class)->tp_dict;
    PyObject* int_slot = PyDict_GetItemString(dict, "int");
    PyObject* is_safe_slot = PyDict_GetItemString(dict, "is_safe");
    if (int_slot == nullptr || is_safe_slot == nullptr || !Py_IS_TYPE(int_slot, &PyMemberDescr_Type) ||
        !Py_IS_TYPE(is_safe_slot, &PyMemberDescr_Type)) {
        return found;
    }
    // The module is loaded: the class came from it. Nothing here runs Python code.
    const Ref module = Ref::steal(PyImport_GetModule(Ref::steal(PyUnicode_FromString("uuid")).get()));
    PyObject* safe = module ? PyDict_GetItemString(PyModule_GetDict(module.get()), "SafeUUID") : nullptr;
    // The enum's own table of members: its class attributes are descriptors.
    PyObject* members = safe != nullptr && PyType_Check(safe)
                            ? PyDict_GetItemString(reinterpret_cast<PyTypeObject*>(safe)->tp_dict, "_member_map_")
                            : nullptr;
    PyObject* unknown =
        members != nullptr && PyDict_Check(members) ? PyDict_GetItemString(members, "unknown") : nullptr;
    PyErr_Clear();
    if (unknown == nullptr || !PyObject_TypeCheck(unknown, reinterpret_cast<PyTypeObject*>(safe))) return found;
    found.int_slot = Py_NewRef(int_slot);
    found.is_safe_slot = Py_NewRef(is_safe_slot);
    found.unknown = Py_NewRef(unknown);
    return found;
}

// Kept for the life of the process, like PY_TYPES. Found under the
// interpreter lock with no Python code running, so no other thread can
// interleave.
const UuidSlots& uuid_slots(PyObject* uuid_class) {
    static const UuidSlots* slots = nullptr;
    if (slots == nullptr) slots = new UuidSlots(find_uuid_slots(uuid_class));
    return *slots;
}

// The 16 bytes as an unsigned big-endian int. Where the interpreter's ints
// are 30-bit digits as in 3.11, they are written straight in: the generic
// conversion reads a byte at a time and cost more than the uuid around it.
Ref uuid_int(const std::array<std::uint8_t, 16>& value) {
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000 && PYLONG_BITS_IN_DIGIT == 30
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        hi = (hi << 8) | value[i];
        lo = (lo << 8) | value[i + 8];
    }
    if (hi == 0) return Ref::checked(PyLong_FromUnsignedLongLong(lo));
    // Least significant first; 64 bits of `hi` above the 64 of `lo`.
    const digit parts[5] = {
        static_cast<digit>(lo & PyLong_MASK),
        static_cast<digit>((lo >> 30) & PyLong_MASK),
        static_cast<digit>(((lo >> 60) | (hi << 4)) & PyLong_MASK),
        static_cast<digit>((hi >> 26) & PyLong_MASK),
        static_cast<digit>(hi >> 56),
    };
    const Py_ssize_t digits = parts[4] != 0 ? 5 : parts[3] != 0 ? 4 : 3;
    PyLongObject* made = _PyLong_New(digits);
    if (made == nullptr) throw Raised{};
    for (Py_ssize_t i = 0; i < digits; ++i) made->ob_digit[i] = parts[i];
    return Ref::steal(reinterpret_cast<PyObject*>(made));
#else
    return Ref::checked(_PyLong_FromByteArray(value.data(), value.size(), /*little_endian=*/0, /*is_signed=*/0));
#endif
}

Ref uuid_of(const PyTypes& types, const std::array<std::uint8_t, 16>& value) {
    const UuidSlots& slots = uuid_slots(types.uuid);
    if (slots.int_slot == nullptr) {
        Ref bytes = Ref::checked(
            PyBytes_FromStringAndSize(reinterpret_cast<const char*>(value.data()), static_cast<Py_ssize_t>(16)));
        Ref kwnames = Ref::checked(Py_BuildValue("(s)", "bytes"));
        PyObject* args[] = {bytes.get()};
        return Ref::checked(PyObject_Vectorcall(types.uuid, args, 0, kwnames.get()));
    }
    auto* cls = reinterpret_cast<PyTypeObject*>(types.uuid);
    Ref no_args = Ref::checked(PyTuple_New(0));
    Ref uuid = Ref::checked(cls->tp_new(cls, no_args.get(), nullptr));
    Ref number = uuid_int(value);
    check(Py_TYPE(slots.int_slot)->tp_descr_set(slots.int_slot, uuid.get(), number.get()));
    check(Py_TYPE(slots.is_safe_slot)->tp_descr_set(slots.is_safe_slot, uuid.get(), slots.unknown));
    // An int and an enum member, and no attribute can be added: it can be in
    // no reference cycle, so the collector need not visit the many of a result.
    if (PyObject_GC_IsTracked(uuid.get())) PyObject_GC_UnTrack(uuid.get());
    return uuid;
}

double json_number(const std::string& text) {
    char* end = nullptr;
    // Locale-independent; an overflowing exponent gives an infinity.
    const double v = PyOS_string_to_double(text.c_str(), &end, nullptr);
    if (v == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (end != text.c_str() + text.size()) return std::numeric_limits<double>::quiet_NaN();
    return v;
}

// PostgreSQL's infinite intervals (every field at its extreme) have no Python
// value: refused rather than read as a duration of some 178 million years. A
// timedelta holds no more than 999999999 days: past that, the constructor's
// OverflowError, with the value in its message.
void refuse_interval_python_cannot_hold(const value::Interval& v) {
    if (const auto inf = value::infinity_text(v)) {
        raise(PyExc_ValueError, fmt::format("the interval {} has no Python value", *inf));
    }
    if (v.months != 0) return;
    constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
    std::int64_t whole_days = v.microseconds / kMicrosPerDay;
    if (v.microseconds % kMicrosPerDay < 0) whole_days -= 1;
    const std::int64_t days = std::int64_t{v.days} + whole_days;
    constexpr std::int64_t kTimedeltaDays = 999'999'999;
    if (days > kTimedeltaDays || days < -kTimedeltaDays) {
        raise(PyExc_OverflowError,
              fmt::format("the interval of {} days and {} microseconds is outside the {} days either way that "
                          "datetime.timedelta holds",
                          v.days, v.microseconds, kTimedeltaDays));
    }
}

bool is_integer_text(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return !text.empty() && std::ranges::all_of(text, [](char c) { return text::is_digit(c); });
}

template <class Items>
Ref sequence(const Items& items, bool as_tuple) {
    RecursionGuard nesting(kWhileConverting);
    const auto n = static_cast<Py_ssize_t>(items.size());
    Ref out = Ref::checked(as_tuple ? PyTuple_New(n) : PyList_New(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* item = cached_to_py(items[static_cast<std::size_t>(i)]).release();
        if (as_tuple) {
            PyTuple_SET_ITEM(out.get(), i, item);
        } else {
            PyList_SET_ITEM(out.get(), i, item);
        }
    }
    return out;
}

struct ToPython {
    Ref operator()(const value::Null&) const { return Ref::borrow(Py_None); }
    Ref operator()(const value::Bool& v) const { return to_python_bool(v.value); }
    Ref operator()(const value::I64& v) const { return to_python_signed(v.value); }
    Ref operator()(const value::F64& v) const { return to_python(v.value); }
    Ref operator()(const value::Str& v) const { return str_of(v.value); }
    Ref operator()(const value::Bytes& v) const {
        return Ref::checked(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(v.value.data()),
                                                      static_cast<Py_ssize_t>(v.value.size())));
    }
    Ref operator()(const value::Uuid& v) const { return uuid_of(types_or_raise(), v.value); }
    Ref operator()(const value::Decimal& v) const {
        const PyTypes& types = types_or_raise();
        Ref text = str_of(v.value);
        return call(types.decimal, {text.get()});
    }
    Ref operator()(const value::Interval& v) const {
        const PyTypes& types = types_or_raise();
        refuse_interval_python_cannot_hold(v);
        Ref days = to_python_signed(v.days);
        Ref micros = to_python_signed(v.microseconds);
        if (v.months != 0) {
            Ref months = to_python_signed(v.months);
            return call(types.relative_duration, {months.get(), days.get(), micros.get()});
        }
        Ref zero = to_python_signed(0);
        return call(types.timedelta, {days.get(), zero.get(), micros.get()});
    }
    Ref operator()(const value::Date& v) const { return datetimes::date(v.value); }
    Ref operator()(const value::Time& v) const { return datetimes::time(v.value); }
    Ref operator()(const value::Timestamp& v) const { return datetimes::timestamp(v.value, false); }
    Ref operator()(const value::Timestamptz& v) const { return datetimes::timestamp(v.value, true); }
    Ref operator()(const value::Array& v) const { return sequence(v.items, false); }
    Ref operator()(const value::Composite& v) const { return sequence(v.items, true); }
    Ref operator()(const value::Object& v) const {
        RecursionGuard nesting(kWhileConverting);
        Ref dict = Ref::checked(PyDict_New());
        for (const auto& [key, item] : v.pairs) {
            Ref k = str_of(key);
            Ref converted = cached_to_py(item);
            check(PyDict_SetItem(dict.get(), k.get(), converted.get()));
        }
        return dict;
    }
    Ref operator()(const value::Range& v) const {
        RecursionGuard nesting(kWhileConverting);
        const PyTypes& types = types_or_raise();
        const auto bound = [](const std::unique_ptr<DecodedValue>& b) {
            return b ? cached_to_py(*b) : Ref::borrow(Py_None);
        };
        Ref lower = bound(v.lower);
        Ref upper = bound(v.upper);
        Ref inc_lower = to_python_bool(v.inc_lower);
        Ref inc_upper = to_python_bool(v.inc_upper);
        Ref empty = to_python_bool(v.empty);
        return call(types.range, {lower.get(), upper.get(), inc_lower.get(), inc_upper.get(), empty.get()});
    }
    Ref operator()(const value::JsonNumber& v) const {
        // An integer beyond 64 bits keeps every digit, as Python's own JSON
        // reader gives it; a fraction or an exponent is a float.
        if (is_integer_text(v.value)) return Ref::checked(PyLong_FromString(v.value.c_str(), nullptr, 10));
        return to_python(json_number(v.value));
    }
};

}  // namespace

Ref cached_to_py(const DecodedValue& value) { return std::visit(ToPython{}, value.variant()); }

}  // namespace zorva::py
