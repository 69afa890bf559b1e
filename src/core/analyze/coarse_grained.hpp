#pragma once
// The plan of an `analyze` statement folded per result path: one node for each path
// the statement's shape produces, with the tables read there and the costs and
// timings of the plan node where the path starts.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analyze/shape_path_alias.hpp"

namespace zorva::analyze {

// The numbers of one plan node; the actual ones are none where EXPLAIN ran
// without ANALYZE data.
struct PlanCost {
    double startup_cost = 0;
    double total_cost = 0;
    double plan_rows = 0;
    std::int64_t plan_width = 0;
    std::optional<double> actual_startup_time;
    std::optional<double> actual_total_time;
    std::optional<double> actual_rows;
    std::optional<double> actual_loops;
    friend bool operator==(const PlanCost&, const PlanCost&) = default;
};

struct ChildEntry;

struct CoarseGrainedNode {
    std::string path;
    std::optional<std::uint64_t> marker_offset;
    std::vector<std::string> relations;  // distinct, in order of first appearance
    PlanCost cost;                       // of the plan node where the path starts
    std::vector<ChildEntry> children;

    // Compact JSON: keys in declaration order, every key written, floats in their
    // shortest form keeping ".0" on whole values.
    std::string serialize() const;

    friend bool operator==(const CoarseGrainedNode&, const CoarseGrainedNode&) = default;
};

struct ChildEntry {
    std::string name;  // the child's path after its last "."
    CoarseGrainedNode node;
    friend bool operator==(const ChildEntry&, const ChildEntry&) = default;
};

// `explain_text` is what "EXPLAIN (ANALYZE, FORMAT JSON, VERBOSE) ..." returned in
// its one column; `aliases` the compiled statement's row aliases by path. The error
// is the text reported to the caller.
std::expected<CoarseGrainedNode, std::string> build_coarse_grained(std::string_view explain_text,
                                                                   const std::vector<ShapePathAlias>& aliases);

}  // namespace zorva::analyze
