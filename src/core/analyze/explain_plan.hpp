#pragma once
// What the folding of a plan reads of PostgreSQL's "EXPLAIN (FORMAT JSON)" text.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analyze/coarse_grained.hpp"

namespace zorva::analyze {

struct RawPlanNode {
    std::optional<std::string> alias;
    std::optional<std::string> relation_name;
    PlanCost cost;
    std::vector<RawPlanNode> plans;
};

struct RawExplainRoot {
    RawPlanNode plan;
};

// The whole text as an array of plan roots, keys other than the ones above
// skipped; the error is the reader's description with its line and column.
std::expected<std::vector<RawExplainRoot>, std::string> read_explain_plan(std::string_view text);

}  // namespace zorva::analyze
