#pragma once
// The one value model of the database side: query parameters, result columns,
// JSON documents and cache entries are all trees of DecodedValue. A value owns
// its whole subtree and copies are deep; nothing in the system changes a value
// once it is built.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace zorva::value {

class DecodedValue;

struct Null {};
struct Bool {
    bool value = false;
};
struct I64 {
    std::int64_t value = 0;
};
struct F64 {
    double value = 0.0;
};
struct Str {
    std::string value;
};
struct Bytes {
    std::vector<std::uint8_t> value;
};
// The UUID's bytes in the order of its text form.
struct Uuid {
    std::array<std::uint8_t, 16> value{};
};
// A NUMERIC value as decimal text, so no precision is lost on the way.
struct Decimal {
    std::string value;
};
// PostgreSQL keeps the three parts apart and so do we: a month is not 30 days.
struct Interval {
    std::int32_t months = 0;
    std::int32_t days = 0;
    std::int64_t microseconds = 0;
};
// Days since 2000-01-01.
struct Date {
    std::int32_t value = 0;
};
// Microseconds since midnight.
struct Time {
    std::int64_t value = 0;
};
// Microseconds since 2000-01-01 00:00:00, no zone.
struct Timestamp {
    std::int64_t value = 0;
};
// Microseconds since 2000-01-01 00:00:00 UTC.
struct Timestamptz {
    std::int64_t value = 0;
};
struct Array {
    std::vector<DecodedValue> items;
};
// The fields of a record by position; names are not kept.
struct Composite {
    std::vector<DecodedValue> items;
};
// A JSON object as a list: order is kept and a key may repeat.
struct Object {
    std::vector<std::pair<std::string, DecodedValue>> pairs;
};
// An absent bound is an unbounded side. The empty range has no bounds, both
// inclusion flags false and `empty` true.
struct Range {
    std::unique_ptr<DecodedValue> lower;
    std::unique_ptr<DecodedValue> upper;
    bool inc_lower = false;
    bool inc_upper = false;
    bool empty = false;

    Range() = default;
    Range(std::unique_ptr<DecodedValue> lower_bound, std::unique_ptr<DecodedValue> upper_bound, bool inc_lower_flag,
          bool inc_upper_flag, bool is_empty) noexcept;
    Range(const Range& other);
    Range& operator=(const Range& other);
    // Defined where DecodedValue is complete, so the bounds can be destroyed.
    Range(Range&&) noexcept;
    Range& operator=(Range&&) noexcept;
    ~Range();

    static Range make_empty();
};
// A JSON number that is not an integer within the signed 64-bit range, kept as
// its exact text.
struct JsonNumber {
    std::string value;
};

// The variant's position; it is also the tag byte of the archived form, so the
// order never changes.
enum class Kind : std::uint8_t {
    Null,
    Bool,
    I64,
    F64,
    Str,
    Bytes,
    Uuid,
    Decimal,
    Interval,
    Date,
    Time,
    Timestamp,
    Timestamptz,
    Array,
    Composite,
    Object,
    Range,
    JsonNumber,
};

const char* kind_name(Kind kind) noexcept;

namespace detail {
template <class T, class... Ts>
inline constexpr bool one_of = (std::is_same_v<T, Ts> || ...);
}  // namespace detail

template <class T>
concept Alternative = detail::one_of<std::remove_cvref_t<T>, Null, Bool, I64, F64, Str, Bytes, Uuid, Decimal, Interval,
                                     Date, Time, Timestamp, Timestamptz, Array, Composite, Object, Range, JsonNumber>;

class DecodedValue {
public:
    using Variant = std::variant<Null, Bool, I64, F64, Str, Bytes, Uuid, Decimal, Interval, Date, Time, Timestamp,
                                 Timestamptz, Array, Composite, Object, Range, JsonNumber>;

    DecodedValue() noexcept = default;
    template <Alternative T>
    DecodedValue(T&& v) : v_(std::forward<T>(v)) {}  // NOLINT: a payload is a value

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    bool is_null() const noexcept { return v_.index() == 0; }

    template <Alternative T>
    bool is() const noexcept {
        return std::holds_alternative<T>(v_);
    }
    template <Alternative T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&v_);
    }
    template <Alternative T>
    const T& get() const {
        return std::get<T>(v_);
    }
    const Variant& variant() const noexcept { return v_; }

private:
    Variant v_;
};

// The diagnostic text: the variant's name and its payload, e.g. I64(5),
// Array([I64(1), Null]), Interval { months: 1, days: 2, microseconds: 3 }.
// Users see it inside codec errors.
std::string debug_string(const DecodedValue& v);
void append_debug(const DecodedValue& v, std::string& out);
// A text between double quotation marks with quotation marks, backslashes and
// control characters escaped, as the diagnostic text prints texts and keys.
void append_debug_str(std::string_view text, std::string& out);

}  // namespace zorva::value
