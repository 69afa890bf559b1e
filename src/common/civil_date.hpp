#pragma once
// Proleptic Gregorian dates as day counts from 1970-01-01, both ways. The
// arithmetic is exact for any year a 64-bit day count reaches, far beyond what
// PostgreSQL holds, so callers never need a range check before converting.
#include <cstdint>

namespace zorva::civil {

// Days from 1970-01-01 to a proleptic Gregorian date (negative before it).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept;

struct CivilDate {
    std::int64_t year;  // astronomical: year 0 is 1 BC
    unsigned month;
    unsigned day;
};
// The inverse of days_from_civil.
CivilDate civil_from_days(std::int64_t days) noexcept;

}  // namespace zorva::civil
