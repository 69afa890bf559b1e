#pragma once
// Python values to DecodedValue and back. Every value Python hands to the
// database side goes through py_to_cached, every value that comes back through
// cached_to_py. Both run on a thread holding the interpreter lock and report
// failure by raising a Python exception and throwing Raised.
//
//   None <-> Null, bool <-> Bool (an int is never a Bool), int <-> I64,
//   float <-> F64, str <-> Str, bytes <-> Bytes, uuid.UUID <-> Uuid,
//   decimal.Decimal <-> Decimal, timedelta / RelativeDuration <-> Interval,
//   date <-> Date, naive time <-> Time, naive datetime <-> Timestamp,
//   aware datetime <-> Timestamptz (in UTC), list <-> Array,
//   tuple and other indexable sized objects <-> Composite (back as tuple),
//   dict with str keys <-> Object, zorva.datatypes.Range <-> Range;
//   JsonNumber -> int when written as an integer, else float.
#include <cstdint>
#include <string>
#include <vector>

#include "common/civil_date.hpp"
#include "py/bind/ref.hpp"
#include "value/decoded_value.hpp"

namespace zorva::py {

// The classes without a C-level type check, imported once per process. The
// references are strong and kept for the life of the process (never released,
// so nothing touches the interpreter after it has finalised).
struct PyTypes {
    PyObject* uuid;               // uuid.UUID
    PyObject* decimal;            // decimal.Decimal
    PyObject* timedelta;          // datetime.timedelta
    PyObject* range;              // zorva.datatypes.Range
    PyObject* relative_duration;  // zorva.datatypes.RelativeDuration
};

// The classes, imported on the first call; null when that import failed,
// which is not retried. Needs the interpreter lock; a thread that arrives
// while another imports waits for it without holding the lock.
const PyTypes* py_types();

// One Python object as a DecodedValue.
value::DecodedValue py_to_cached(PyObject* value);

// A new Python object for one DecodedValue.
Ref cached_to_py(const value::DecodedValue& value);

// A converter for Signature::bind: `py::seq(py::decoded)` takes a query's
// parameter list (a list or tuple, not a str) and converts every item, in
// order, stopping at the first that fails.
struct DecodedConverter {
    value::DecodedValue operator()(PyObject* obj) const { return py_to_cached(obj); }
};
inline constexpr DecodedConverter decoded{};

// The calendar arithmetic of Python's dates (common/civil_date.hpp).
using civil::CivilDate;
using civil::civil_from_days;
using civil::days_from_civil;

}  // namespace zorva::py
