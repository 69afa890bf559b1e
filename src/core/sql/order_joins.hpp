#pragma once
// An ordering by a value read over a single link, joined to the row rather than
// read by a sub-select per row: `order by .member.email` sorts on a column of a
// LEFT JOIN, which the planner hashes once, where the sub-select runs once for
// every row sorted. The link's target is found by its id, so the join adds no row,
// and a row without the link reads NULL, as the empty sub-select does. A link that
// always names a row of its target's table (ir::IrSelect::keyed_row_present), read
// from the owner's table, is an inner join, which loses no row either: the planner
// may then start from the target, walking an index on the ordered column and
// stopping at the limit, as a join written by hand does.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

struct OrderJoins {
    std::string joins;                 // "\n[LEFT ]JOIN ... AS ... ON ..." per joined item; empty for none
    std::vector<ir::IrSort> order_by;  // the order, each joined item reading the joined column
};

// The joins of the orderings of rows read under `outer_alias` that read one column of the
// row a foreign key of that row names; the other orderings are kept as they are. None
// when no ordering reads so. `outer_is_table`: the rows are those of one table as the
// statement began (not a fan-out, nor a statement's rows).
std::optional<OrderJoins> join_order_links(const std::vector<ir::IrSort>& order_by, std::string_view outer_alias,
                                           bool outer_is_table);

}  // namespace zorva::sql
