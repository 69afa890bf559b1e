#pragma once
// The outcome class under which the query metrics count a failed query; its text
// is the `error_class` label value.
#include <cstdint>
#include <string_view>

namespace zorva::query {

class ErrorClass {
public:
    enum Value : std::uint8_t { ConstraintViolation, Contention, Timeout, Connection, Other };

    constexpr ErrorClass(Value v) noexcept : value_(v) {}  // NOLINT(google-explicit-constructor)

    // The class of a failure that carries the SQLSTATE `code`, compared as written.
    static ErrorClass from_sqlstate(std::string_view code) noexcept;

    constexpr Value value() const noexcept { return value_; }
    // "constraint_violation", "contention", "timeout", "connection" or "other".
    std::string_view text() const noexcept;

    friend constexpr bool operator==(ErrorClass, ErrorClass) = default;

private:
    Value value_;
};

}  // namespace zorva::query
