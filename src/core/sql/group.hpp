#pragma once
// Groups: the rows of one type partitioned by key expressions, written as one
// row per group (the keys, their names and the elements), one row per group
// shaped by a projection, or the elements alone. Offset and limit of a group
// page the elements inside each group, numbered by the group's own order.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/sql_output.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

// The FROM text and the optional condition over it: the rows, with the single
// links the keys read through left-joined to them. With a per-group offset or
// limit the rows come numbered per group ("__rk"), the group's filter inside the
// numbered sub-select, and the condition selects by rank alone.
std::pair<std::string, std::optional<std::string>> group_rows(const ir::IrGroup& group);

// The key expressions joined by ", "; the key names play no part.
std::string group_by_sql(const std::vector<ir::NamedIrExpr>& keys);

// " ORDER BY ..." with a leading blank, empty for no items.
std::string group_element_order(const std::vector<ir::IrSort>& order_by);

// One row per group: NULL text, the K key values, the key names, the elements.
SqlOutput emit_group_rows(const ir::IrGroup& group);
// One row per element, without grouping.
SqlOutput emit_group_elements(const ir::IrGroup& group);
// One row per group shaped, ordered and paged by the projection.
SqlOutput emit_group_projection(const ir::IrGroup& group, const ir::IrGroupProjection& projection);

// The writer of the group's own output kind.
SqlOutput emit_group(const ir::IrGroup& group);

// An `Elements` group as the body of a WITH step (no leading blanks); any other
// output cannot be a step.
std::string emit_group_step(const ir::IrGroup& group);

}  // namespace zorva::sql
