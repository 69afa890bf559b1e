#pragma once
// The labels a migration adds to an enum the database holds. PostgreSQL removes and reorders no
// label in place; a new one goes before the next label the schema lists after it that the type
// holds already, so that values sort as in a database the schema creates, or at the end.
#include <string>
#include <string_view>
#include <vector>

namespace zorva::diff {

// One "ALTER TYPE … ADD VALUE IF NOT EXISTS …" statement per label of `wanted` that `held` lacks,
// in `wanted`'s order, for the enum `name` of `module`.
std::vector<std::string> added_enum_labels(std::string_view module, std::string_view name,
                                           const std::vector<std::string>& wanted, const std::vector<std::string>& held);

}  // namespace zorva::diff
