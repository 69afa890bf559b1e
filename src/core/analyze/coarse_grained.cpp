// Folding: a plan node belongs to the result path of the nearest row alias at or
// below it, so a join without an alias of its own starts the path of the scan
// beneath it that has one; nodes that reach no known alias stay with their parent.
#include "core/analyze/coarse_grained.hpp"

#include <unordered_map>
#include <unordered_set>

#include "core/analyze/explain_plan.hpp"

namespace zorva::analyze {
namespace {

std::string last_segment(const std::string& path) {
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

class Folder {
public:
    // Where an alias or a path repeats, the last entry wins, for the path and the marker alike.
    explicit Folder(const std::vector<ShapePathAlias>& aliases) {
        for (const auto& a : aliases) {
            path_by_alias_.insert_or_assign(a.alias, a.path);
            marker_by_path_.insert_or_assign(a.path, a.marker_offset);
        }
    }

    CoarseGrainedNode build_node(const RawPlanNode& plan, const std::string& path) const {
        CoarseGrainedNode node;
        node.path = path;
        // One set per result node: a table scanned twice within a path is listed once, but appears
        // again under another path that reads it.
        std::unordered_set<std::string> seen;
        collect_plan_nodes(plan, path, node, seen);
        if (const auto it = marker_by_path_.find(path); it != marker_by_path_.end()) node.marker_offset = it->second;
        // Taken from the starting node alone. PostgreSQL's total cost already includes the nodes
        // below, so adding those of folded nodes would count them twice.
        node.cost = plan.cost;
        return node;
    }

private:
    void collect_plan_nodes(const RawPlanNode& plan, const std::string& path, CoarseGrainedNode& node,
                            std::unordered_set<std::string>& seen) const {
        if (plan.relation_name && seen.insert(*plan.relation_name).second) node.relations.push_back(*plan.relation_name);
        for (const auto& child : plan.plans) {
            const std::string* child_path = resolve_subtree_path(child);
            // A folded child passes on the same node and set, so its tables and its own children
            // land here. Other children are not merged: two siblings that both resolve to
            // root.author give two entries.
            if (child_path == nullptr || *child_path == path) {
                collect_plan_nodes(child, path, node, seen);
            } else {
                node.children.push_back(ChildEntry{last_segment(*child_path), build_node(child, *child_path)});
            }
        }
    }

    // Searches depth first, the node's own alias before its children in plan order. A join without
    // an alias over scans of root and root.author, in that order, resolves to root. An alias
    // missing from the map does not end the search. The result points into path_by_alias_, which
    // stays unchanged after construction.
    const std::string* resolve_subtree_path(const RawPlanNode& plan) const {
        if (plan.alias) {
            if (const auto it = path_by_alias_.find(*plan.alias); it != path_by_alias_.end()) return &it->second;
        }
        for (const auto& child : plan.plans) {
            if (const auto* found = resolve_subtree_path(child)) return found;
        }
        return nullptr;
    }

    std::unordered_map<std::string, std::string> path_by_alias_;
    std::unordered_map<std::string, std::optional<std::uint64_t>> marker_by_path_;
};

}  // namespace

// Only the first plan root is folded, and its top node is named "root" whatever alias it carries.
std::expected<CoarseGrainedNode, std::string> build_coarse_grained(std::string_view explain_text,
                                                                   const std::vector<ShapePathAlias>& aliases) {
    auto roots = read_explain_plan(explain_text);
    if (!roots) return std::unexpected("malformed EXPLAIN (FORMAT JSON) output: " + roots.error());
    if (roots->empty()) return std::unexpected(std::string("EXPLAIN produced no plan"));
    return Folder(aliases).build_node(roots->front().plan, "root");
}

}  // namespace zorva::analyze
