#pragma once
// The interpreter's date and time types, through its datetime C interface
// (kept in one translation unit, which imports that interface).
#include <cstdint>
#include <optional>

#include "py/bind/ref.hpp"
#include "value/decoded_value.hpp"

namespace zorva::py::datetimes {

// Timestamp or Timestamptz for a datetime, Date for a date, Time for a time
// without tzinfo; none when `value` is none of the three. An aware time raises
// ValueError.
std::optional<value::DecodedValue> to_cached(PyObject* value);

// datetime.date of days since 2000-01-01.
Ref date(std::int32_t days);
// datetime.time of microseconds since midnight, without tzinfo.
Ref time(std::int64_t microseconds);
// datetime.datetime of microseconds since 2000-01-01 00:00:00, naive or in UTC.
Ref timestamp(std::int64_t microseconds, bool utc);

}  // namespace zorva::py::datetimes
