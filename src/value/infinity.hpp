#pragma once
// PostgreSQL's infinite dates, timestamps and intervals: the extreme integers
// of their wire forms (every field of an interval at its extreme), which no
// calendar value means. Their text is PostgreSQL's own.
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "value/decoded_value.hpp"

namespace zorva::value {

// "infinity" or "-infinity" for a date's or a timestamp's extreme integer.
template <class Int>
constexpr std::optional<std::string_view> infinity_text(Int v) noexcept {
    if (v == std::numeric_limits<Int>::max()) return "infinity";
    if (v == std::numeric_limits<Int>::min()) return "-infinity";
    return std::nullopt;
}

inline std::optional<std::string_view> infinity_text(const Interval& v) noexcept {
    using I32 = std::numeric_limits<std::int32_t>;
    using I64 = std::numeric_limits<std::int64_t>;
    if (v.months == I32::max() && v.days == I32::max() && v.microseconds == I64::max()) return "infinity";
    if (v.months == I32::min() && v.days == I32::min() && v.microseconds == I64::min()) return "-infinity";
    return std::nullopt;
}

}  // namespace zorva::value
