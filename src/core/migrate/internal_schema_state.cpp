/*
 * Sorts the stored version of the internal schema into a state and words the message for it;
 * classify decides, and message only looks at the alternative it chose.
 */
#include "core/migrate/internal_schema_state.hpp"

#include <fmt/format.h>

#include "core/stdlib/ddl.hpp"

namespace zorva::migrate {

InternalSchemaState InternalSchemaState::classify(std::optional<std::int32_t> stored) {
    if (!stored) return {Absent{}};
    const std::int32_t written = stdlib::kInternalSchemaVersion;
    // With 1 as the oldest supported version, a stored 0 gives Older{0, 1}; anything from 1 up to
    // the written version, both ends included, is Current.
    if (*stored < kOldestSupportedInternalSchema) return {Older{*stored, kOldestSupportedInternalSchema}};
    if (*stored > written) return {Newer{*stored, written}};
    return {Current{}};
}

std::optional<std::string> InternalSchemaState::message() const {
    if (const auto* older = std::get_if<Older>(&state)) {
        return fmt::format(
            "this database's internal schema (version {}) is older than this version of Zorva supports (version "
            "{}); run `zorva migration apply` to bring it up to date",
            older->stored, older->supported);
    }
    if (const auto* newer = std::get_if<Newer>(&state)) {
        return fmt::format(
            "this database's internal schema (version {}) was written by a newer version of Zorva than this one "
            "(version {}); continuing, but this build may not understand everything it finds",
            newer->stored, newer->written);
    }
    return std::nullopt;
}

}  // namespace zorva::migrate
