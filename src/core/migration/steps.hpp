#pragma once
// Dividing a migration body into steps, and a step into single statements for
// the cases where statements must run one by one.
#include <string>
#include <string_view>
#include <vector>

namespace zorva::migration {

// Marker lines (compared after trimming) that open the next step.
inline constexpr std::string_view kStepMarker = "-- zorva:step";
inline constexpr std::string_view kNonTransactionalStepMarker =
    "-- zorva:step non-transactional";

struct Step {
    bool transactional = true;
    std::string sql;  // the body's lines between markers, line endings kept
    friend bool operator==(const Step&, const Step&) = default;
};

// n marker lines give n + 1 steps; step 0 (the text before the first marker)
// is always transactional. Markers are found by line, not by SQL structure.
std::vector<Step> parse_steps(std::string_view body);

// Cuts SQL text at top-level semicolons, skipping quoted strings and
// identifiers, dollar-quoted bodies and (nested) comments. Statements are
// trimmed and lose their semicolon; empty ones are dropped.
std::vector<std::string> split_statements(std::string_view sql);

}  // namespace zorva::migration
