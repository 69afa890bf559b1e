#pragma once
// An ordering by a value read over single links, joined to the row rather than
// read by a sub-select per row: `order by .member.email` sorts on a column of a
// LEFT JOIN, which the planner hashes once, where the sub-select runs once for
// every row sorted; `order by .book.author.name` joins both links in turn, where
// the sub-select read the row's own table again by its id to walk them. Each
// link's target is found by its id, so a join adds no row, and a row without the
// link reads NULL, as the empty sub-select does. A link that always names a row of
// its target's table (ir::IrSelect::keyed_row_present, ir::IrPathJoin::Single's
// target_present), read from the owner's table or from a row so joined, is an
// inner join, which loses no row either: the planner may then start from the
// target, walking an index on the ordered column and stopping at the limit, as a
// join written by hand does. A link the order reads twice is joined once.
//
// A single link of the shape whose row a join reads already (`{ book: { title } }
// order by .book.isbn`) reads its record off that row rather than by a sub-select
// per row, where nothing but the link selects the row: no filter of the element,
// no link properties. Where the select reads every row (no limit, offset or
// distinct), a single link of the shape whose record holds the target's columns
// alone is joined for its record whatever the order, and so is a computed value
// of the shape that reads one column over single links (`bc := .route.base.code`):
// the planner then finds the targets as a join written by hand does, where the
// sub-select ran for every row (and read a small target's whole table each time).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

class OrderJoinPlan;

struct OrderJoins {
    std::string joins;                 // "\n[LEFT ]JOIN ... AS ... ON ..." per joined link
    std::vector<ir::IrSort> order_by;  // the order, each joined item reading the joined column
    // (i, text): top-level pointer i of the shape reads its record, or its
    // computed value, as `text`, off a join.
    std::vector<std::pair<std::size_t, std::string>> shape_links;
    // The links joined, for the reads of the select's other clauses (JoinedLinksScope).
    std::shared_ptr<OrderJoinPlan> plan;
};

// The joins of the orderings of the rows of `outer` that read one column of a row
// its single links name, directly or link after link; the other orderings are kept
// as they are. None when no ordering reads so and no link is joined. `outer_is_table`:
// the rows are those of one table as the statement began (not a fan-out, nor a
// statement's rows). `every_row`: the select reads every row of `outer`.
std::optional<OrderJoins> join_order_links(const std::vector<ir::IrSort>& order_by, const ir::IrSource& outer,
                                           bool outer_is_table, const std::vector<ir::IrShapePointer>& shape,
                                           bool every_row);

// The joins of a test over one table's rows (`outer`, the object of a link a
// condition is tested on, path/condition_at_link.cpp) whose filter reads one
// column of a row its single links name by a sub-select (`.base.region.name ??
// .name` tested on a route): each such row joined once, read under a
// JoinedLinksScope, as the planner joins them by hand where the sub-select ran
// once per row tested. None where the filter reads none so.
std::optional<OrderJoins> join_filter_links(const ir::IrExpr& filter, const ir::IrSource& outer);

// While the filter of a select whose ordering joins links is written: a
// sub-select that reads one column of a row a join already holds (`.book.year`
// beside `order by .book.isbn`) reads that column of the join instead. The join
// finds the row by the same key, or none (NULL) where the sub-select finds none,
// so the value is the same; read so, an operator over it computes on a column
// of the row, as over the row's own property, where the sub-select ran once per row.
class JoinedLinksScope {
public:
    explicit JoinedLinksScope(const OrderJoins& joins);
    ~JoinedLinksScope();
    JoinedLinksScope(const JoinedLinksScope&) = delete;
    JoinedLinksScope& operator=(const JoinedLinksScope&) = delete;

private:
    const OrderJoins& joins_;
    const JoinedLinksScope* saved_;
    friend std::optional<ir::IrExpr::ColumnRef> joined_link_column(const ir::IrExpr& value);
};

// The column of a joined row that the sub-select `value` reads, in the innermost
// JoinedLinksScope; none where none is open or the sub-select reads otherwise.
std::optional<ir::IrExpr::ColumnRef> joined_link_column(const ir::IrExpr& value);

}  // namespace zorva::sql
