#pragma once
// How the internal schema a database carries compares with the one this build writes,
// and what the user is told about it.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zorva::migrate {

// The oldest stored internal schema version this build still works with.
inline constexpr std::int32_t kOldestSupportedInternalSchema = 1;

struct InternalSchemaState {
    // No "Internal" table, or no row with an integer version.
    struct Absent {};
    // Below the oldest supported version: stored, then the oldest supported.
    struct Older {
        std::int32_t stored;
        std::int32_t supported;
    };
    struct Current {};
    // Above the version this build writes: stored, then the written one.
    struct Newer {
        std::int32_t stored;
        std::int32_t written;
    };
    std::variant<Absent, Older, Current, Newer> state;

    // The stored version read from the database, or none when there is none to read.
    static InternalSchemaState classify(std::optional<std::int32_t> stored);

    // Only an older internal schema stops the caller.
    bool is_fatal() const noexcept { return std::holds_alternative<Older>(state); }
    // What to tell the user; none for Absent and Current.
    std::optional<std::string> message() const;
};

}  // namespace zorva::migrate
