/*
 * Writes the top-level select over one bound source, a record per row, together with the node that
 * describes that record to the decoder. The record's slots are built first, then may be replaced
 * by values read off joins, and only then written, so every rewrite has to happen before the text
 * is begun. The FROM item, joins and clauses follow in SQL order, and a data-changing statement
 * the rows come from is put in front at the very end.
 */
#include "core/sql/bound_select.hpp"

#include "common/sql_quote.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/distinct_order.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/order_joins.hpp"
#include "core/sql/shared_values.hpp"
#include "core/sql/dml_source.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/shape_pointer.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {

SqlOutput emit_bound_select(const ir::IrSelect& select, const ir::IrSource& source,
                            const std::vector<ir::IrShapePointer>& shape) {
    const std::string alias = qi(source.alias);
    // Rows of a polymorphic select can differ in type, so each reads its own "__type__" column;
    // otherwise the row kind settles the type for all rows.
    auto [slots, nodes] = object_record(
        select.polymorphic ? std::optional(alias + ".\"__type__\"") : rows_type_disc(source.row_kind), shape,
        source.alias);

    const bool keyed = orders_distinct_rows(select.distinct, select.order_by);
    // A locked row may not stand on the nullable side of a join, nor beside a
    // computed value's own row.
    std::optional<OrderJoins> joins;
    std::optional<SharedValues> shared;
    // The rows the filter's values read over single links, joined where the
    // filter is no test on a link's object (`(.event.title ?? 'none') = $t`) and
    // no ordering or shape joins them already: the planner then finds them by a
    // hash, where the sub-select ran per row.
    std::optional<OrderJoins> filter_joins;
    if (!keyed && !select.lock) {
        const bool outer_is_table = source.table() != nullptr && source_fanout(source) == nullptr &&
                                    !select.polymorphic && !select.dml_source;
        joins = join_order_links(select.order_by, source, outer_is_table, shape,
                                 !select.limit && !select.offset && !select.distinct);
        // Starts from the ordering the joins have already rewritten, so it has to run after them.
        shared = share_shape_values(joins ? joins->order_by : select.order_by, select, source, shape, slots);
        if (!joins && outer_is_table && select.filter) filter_joins = join_filter_links(*select.filter, source);
    }
    if (joins) {
        // One slot precedes those of the shape, hence the shift: pointer 0 is replaced in slot 1.
        for (auto& [pointer, record] : joins->shape_links) slots[pointer + 1] = std::move(record);
    }

    std::string sql = "SELECT ";
    if (select.distinct) sql += "DISTINCT ";
    append_record(sql, slots, "    ", "");
    sql += " AS result";
    if (keyed) append_sort_keys(sql, select.order_by);
    sql += "\nFROM ";
    if (select.dml_source) {
        sql += "\"_dml\"";
    } else if (select.polymorphic && source.cte() == nullptr) {
        sql += "(\n";
        sql += emit_poly_union(select.poly_implementors, select.poly_columns);
        sql += "\n)";
    } else {
        sql += source_ref(source);
    }
    sql += " AS ";
    sql += alias;
    if (keyed) {
        append_filter(sql, select.filter);
        sql = order_distinct_rows(sql, select.order_by, select.offset, select.limit);
    } else if (joins || shared || filter_joins) {
        if (joins) sql += joins->joins;
        if (shared) sql += shared->joins;
        if (filter_joins) sql += filter_joins->joins;
        {
            // While the scope lives, the filter is written against the joined links; the block
            // ends it before the ordering is written. At most one of the two join sets exists
            // here.
            const OrderJoins* read_off = joins ? &*joins : filter_joins ? &*filter_joins : nullptr;
            const std::optional<JoinedLinksScope> joined =
                read_off != nullptr ? std::optional<JoinedLinksScope>(std::in_place, *read_off) : std::nullopt;
            append_filter(sql, select.filter);
        }
        // The shared ordering was derived from the joined one, so it carries both rewrites and is
        // preferred.
        append_order_by(sql, shared ? shared->order_by : joins ? joins->order_by : select.order_by);
        append_offset_limit(sql, select.offset, select.limit);
    } else {
        append_clauses(sql, select);
    }
    append_lock(sql, select.lock);
    // Prepended last because order_distinct_rows rewrites the whole text, and "_dml" must be
    // defined ahead of the final statement.
    if (select.dml_source) sql = dml_source_with(**select.dml_source) + sql;
    return {std::move(sql), std::nullopt,
            object_node("", source.row_kind.object_type_name(), 0, Cardinality::Many, std::move(nodes), shape)};
}

}  // namespace zorva::sql
