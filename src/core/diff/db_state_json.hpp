#pragma once
// The text form of a database state, stored beside every applied migration and read back as
// the baseline of the next diff. Stored texts outlive releases, so keys, order and messages are
// a format.
#include <expected>
#include <string>
#include <string_view>

#include "core/diff/db_state.hpp"

namespace zorva::diff {

// One compact JSON object: every record an object with all its fields in declaration order, an
// absent text as null, no white space outside strings. Cannot fail.
std::string db_state_to_json(const DbState& state);

// Reads a state back. Keys may come in any order and unknown keys are skipped at any depth;
// lists a producer may leave out, and absent texts, may be missing; any record, the state
// included, may also be an array of its field values in order. Fails with the first error met,
// followed by " at line {} column {}"; nothing of a partly read state is returned.
std::expected<DbState, std::string> db_state_from_json(std::string_view text);

}  // namespace zorva::diff
