// datetime, date and time to and from the microsecond and day counts of
// PostgreSQL's binary formats (epoch 2000-01-01).
#include "py/values/datetimes.hpp"

#include <datetime.h>

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <string>

#include "py/bind/convert.hpp"
#include "py/values/values.hpp"
#include "value/infinity.hpp"

namespace zorva::py::datetimes {

namespace {

// The counts are 64-bit because a single day, 86,400,000,000 microseconds, is already too large
// for 32 bits.
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerMinute = 60 * kMicrosPerSecond;
constexpr std::int64_t kMicrosPerHour = 60 * kMicrosPerMinute;
constexpr std::int64_t kMicrosPerDay = 24 * kMicrosPerHour;
// 2000-01-01 counted from 1970-01-01.
constexpr std::int64_t kEpochDays = 10'957;
// 10,957 days of 86,400,000,000 microseconds: 946,684,800,000,000, the distance from the 1970
// epoch to the 2000 one.
constexpr std::int64_t kEpochMicros = kEpochDays * kMicrosPerDay;

// PyDateTimeAPI is a pointer private to this translation unit and null until imported. The type
// checks and constructors below go through it, so each public function calls this first.
// PyDateTime_IMPORT reports a failure by leaving the pointer null with a Python exception set,
// which Raised carries to the caller.
void ensure_api() {
    if (PyDateTimeAPI != nullptr) return;
    PyDateTime_IMPORT;
    if (PyDateTimeAPI == nullptr) throw Raised{};
}

// The parameters are 64-bit so that the product cannot overflow an int: 23:59:59.999999 gives
// 86,399,999,999.
std::int64_t clock_micros(std::int64_t hour, std::int64_t minute, std::int64_t second, std::int64_t micro) {
    return (hour * 3600 + minute * 60 + second) * kMicrosPerSecond + micro;
}

// Out-of-range fields are passed on clamped, still out of range, so the
// interpreter's constructor reports them.
int as_int(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

struct Clock {
    int hour, minute, second, micro;
};
// The reverse of clock_micros, for 0 <= t < kMicrosPerDay. Hours are not reduced modulo 24 and a
// negative t would give negative fields, so callers bring t into the day first. For example,
// 3,723,000,004 splits into 1 hour, 2 minutes, 3 seconds and 4 microseconds.
Clock split_clock(std::int64_t t) {
    return Clock{as_int(t / kMicrosPerHour), as_int((t / kMicrosPerMinute) % 60), as_int((t / kMicrosPerSecond) % 60),
                 as_int(t % kMicrosPerSecond)};
}

}  // namespace

std::optional<value::DecodedValue> to_cached(PyObject* v) {
    ensure_api();
    // datetime.datetime is a subclass of datetime.date, so it is tested first; the other way
    // round, a datetime would lose its time of day.
    if (PyDateTime_Check(v)) {
        Ref dt = Ref::borrow(v);
        const bool aware = PyDateTime_DATE_GET_TZINFO(v) != Py_None;
        if (aware) {
            // The fields are read below without their offset, so an aware value is moved to UTC
            // first: 02:00+02:00 on 2000-01-01 becomes 00:00 UTC and a count of 0. A subclass may
            // override astimezone and return anything, and the field macros read the object's
            // memory without a check, hence the type test that follows.
            dt = Ref::checked(PyObject_CallMethod(v, "astimezone", "O", PyDateTime_TimeZone_UTC));
            if (!PyDateTime_Check(dt.get())) {
                raise(PyExc_TypeError,
                      "astimezone() returned a '" + type_name(dt.get()) + "' object, not a datetime.datetime");
            }
        }
        PyObject* d = dt.get();
        // Counted from 1970 and then shifted to 2000, so earlier moments come out negative:
        // 1999-12-31 23:59:59 is day 10,956 plus 86,399 seconds, which is -1,000,000 after the
        // shift.
        const std::int64_t micros =
            days_from_civil(PyDateTime_GET_YEAR(d), PyDateTime_GET_MONTH(d), PyDateTime_GET_DAY(d)) * kMicrosPerDay +
            clock_micros(PyDateTime_DATE_GET_HOUR(d), PyDateTime_DATE_GET_MINUTE(d), PyDateTime_DATE_GET_SECOND(d),
                         PyDateTime_DATE_GET_MICROSECOND(d)) -
            kEpochMicros;
        if (aware) return value::DecodedValue(value::Timestamptz{micros});
        return value::DecodedValue(value::Timestamp{micros});
    }
    if (PyDate_Check(v)) {
        const std::int64_t days =
            days_from_civil(PyDateTime_GET_YEAR(v), PyDateTime_GET_MONTH(v), PyDateTime_GET_DAY(v)) - kEpochDays;
        // The narrowing loses nothing: Python's years 1 to 9999 span -730,119 to 2,921,939 days
        // from 2000-01-01.
        return value::DecodedValue(value::Date{static_cast<std::int32_t>(days)});
    }
    if (PyTime_Check(v)) {
        if (PyDateTime_TIME_GET_TZINFO(v) != Py_None) {
            raise(PyExc_ValueError,
                  "cannot bind a timezone-aware datetime.time \u2014 PostgreSQL `time` (cal::local_time) has no "
                  "timezone");
        }
        return value::DecodedValue(value::Time{clock_micros(PyDateTime_TIME_GET_HOUR(v), PyDateTime_TIME_GET_MINUTE(v),
                                                            PyDateTime_TIME_GET_SECOND(v),
                                                            PyDateTime_TIME_GET_MICROSECOND(v))});
    }
    // No Python exception is set here: an empty result tells py_to_cached to go on with its other
    // kinds.
    return std::nullopt;
}

namespace {

// PostgreSQL's infinite dates and timestamps, and the years before 1 and after
// 9999 its calendar reaches, have no Python value: such a value is refused as
// PostgreSQL writes it, rather than with the constructor's complaint about a
// year it never had.

// Year, month and day as PostgreSQL writes them: 0044-03-15 BC for the
// astronomical year -43.
struct DateText {
    std::string date;
    // Kept apart from `date` because a timestamp's clock and offset go between the two, as in
    // 0044-03-15 12:00:00+00 BC.
    const char* era;
};
DateText date_text(const CivilDate& c) {
    // Astronomical year 0 is 1 BC, so years of 0 and below are subtracted from 1.
    const std::int64_t year = c.year > 0 ? c.year : 1 - c.year;
    return {fmt::format("{:04}-{:02}-{:02}", year, c.month, c.day), c.year > 0 ? "" : " BC"};
}

bool python_year(std::int64_t year) { return year >= 1 && year <= 9999; }

std::string clock_text(std::int64_t t) {
    const Clock c = split_clock(t);
    std::string out = fmt::format("{:02}:{:02}:{:02}", c.hour, c.minute, c.second);
    // The fraction is left out when it is zero and otherwise has six digits: 1,500,000 gives
    // 00:00:01.500000.
    if (c.micro != 0) out += fmt::format(".{:06}", c.micro);
    return out;
}

}  // namespace

Ref date(std::int32_t days) {
    ensure_api();
    // Tested before any calendar arithmetic, which would turn the infinite values into an ordinary
    // but meaningless date.
    if (const auto inf = value::infinity_text(days)) {
        raise(PyExc_ValueError, fmt::format("the date {} has no datetime.date value", *inf));
    }
    // Widened before the addition: a count near the 32-bit maximum would overflow once the epoch's
    // days are added.
    const CivilDate c = civil_from_days(std::int64_t{days} + kEpochDays);
    if (!python_year(c.year)) {
        const DateText t = date_text(c);
        raise(PyExc_ValueError,
              fmt::format("the date {}{} is outside the years 1 to 9999 that datetime.date holds", t.date, t.era));
    }
    return Ref::checked(PyDate_FromDate(as_int(c.year), static_cast<int>(c.month), static_cast<int>(c.day)));
}

Ref time(std::int64_t microseconds) {
    ensure_api();
    // PostgreSQL's time reaches 24:00:00, one past the last time of day Python has.
    if (microseconds < 0 || microseconds >= kMicrosPerDay) {
        raise(PyExc_ValueError, fmt::format("the time {} is outside the day that datetime.time holds",
                                            microseconds == kMicrosPerDay ? std::string("24:00:00")
                                                                          : fmt::format("of {} microseconds", microseconds)));
    }
    const Clock c = split_clock(microseconds);
    return Ref::checked(PyTime_FromTime(c.hour, c.minute, c.second, c.micro));
}

Ref timestamp(std::int64_t microseconds, bool utc) {
    ensure_api();
    const char* pg_type = utc ? "timestamptz" : "timestamp";
    if (const auto inf = value::infinity_text(microseconds)) {
        raise(PyExc_ValueError, fmt::format("the {} {} has no datetime.datetime value", pg_type, *inf));
    }
    // Floor division: a time before 2000 is an earlier day with a positive
    // time of day.
    std::int64_t days = microseconds / kMicrosPerDay;
    // C++ division truncates toward zero, so -1 gives day 0 and rest -1. The correction below
    // makes that day -1 and rest 86,399,999,999, which is 1999-12-31 23:59:59.999999. split_clock
    // relies on the rest not being negative.
    std::int64_t rest = microseconds % kMicrosPerDay;
    if (rest < 0) {
        rest += kMicrosPerDay;
        days -= 1;
    }
    const CivilDate d = civil_from_days(days + kEpochDays);
    if (!python_year(d.year)) {
        const DateText t = date_text(d);
        raise(PyExc_ValueError,
              fmt::format("the {} {} {}{}{} is outside the years 1 to 9999 that datetime.datetime holds", pg_type,
                          t.date, clock_text(rest), utc ? "+00" : "", t.era));
    }
    const Clock c = split_clock(rest);
    // The interface's function is called directly because the PyDateTime_FromDateAndTime macro
    // takes no tzinfo and would make every result naive.
    return Ref::checked(PyDateTimeAPI->DateTime_FromDateAndTime(
        as_int(d.year), static_cast<int>(d.month), static_cast<int>(d.day), c.hour, c.minute, c.second, c.micro,
        utc ? PyDateTime_TimeZone_UTC : Py_None, PyDateTimeAPI->DateTimeType));
}

}  // namespace zorva::py::datetimes
