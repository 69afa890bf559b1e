#pragma once
// PostgreSQL orders the rows of a SELECT DISTINCT only by what it selects. A
// distinct select that is ordered therefore selects its sort keys too, beside
// `result`, and its rows are ordered and paged outside it. The compiler lets
// only selects whose every row determines its sort keys (an object's row
// carries its id) come this far, so selecting the keys adds no row.
#include <optional>
#include <string>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// Whether the select is written in two levels.
inline bool orders_distinct_rows(bool distinct, const std::vector<ir::IrSort>& order_by) {
    return distinct && !order_by.empty();
}

// ", {key} AS "_sort0", ..." after the selected result.
void append_sort_keys(std::string& sql, const std::vector<ir::IrSort>& order_by);

// The distinct rows of `inner` (a select of `result` and its sort keys, without
// its ordering and page) ordered by those keys, then paged.
std::string order_distinct_rows(const std::string& inner, const std::vector<ir::IrSort>& order_by,
                                const std::optional<ir::IrExpr>& offset, const std::optional<ir::IrExpr>& limit);

}  // namespace zorva::sql
