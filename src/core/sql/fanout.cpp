/*
 * Writes UNION ALL texts over several tables and settles where a row's type name comes from. A
 * source that fans out over implementors carries the name in a "__type__" column; for other
 * sources it is a constant made by type_disc. source_fanout is the shared test for this, used both
 * when union arms are written and when source_type_disc picks the expression that reads the type.
 * Writers and readers must agree on it, or a query would name a column its source lacks.
 */
#include "core/sql/fanout.hpp"

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/context.hpp"
#include "core/sql/distinct_order.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/shape_pointer.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

// Keeps the given order, which matters because UNION ALL matches columns by position. An empty
// list gives an empty string, which callers test before writing a comma.
std::string column_list(const std::vector<std::string>& columns) {
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) out += ", ";
        out += qi(columns[i]);
    }
    return out;
}

constexpr std::string_view kArmSeparator = "\n    UNION ALL\n";

const ir::IrRowSource::Bound& bound_row(const ir::IrRowSource& row) {
    const auto* bound = row.get_if<ir::IrRowSource::Bound>();
    if (bound == nullptr) error::unreachable("caller checked every row is bound");
    return *bound;
}

}  // namespace

// A fan-out set on the source itself comes before the one installed in the context for its table.
// Null means a plain source, including one that is neither polymorphic nor a table.
const ir::IrPolyFanout* source_fanout(const ir::IrSource& source) {
    if (source.poly) return &*source.poly;
    const auto* table = source.table();
    if (table == nullptr) return nullptr;
    return context::installed_fanout(table->module, table->name);
}

// Each arm states its type as a literal, so rows stay distinguishable after the union. Implementor
// A with columns x and y gives an arm selecting 'A'::text AS "__type__", "x", "y" from A's table.
// No implementors give an empty string.
std::string emit_poly_union(const std::vector<ir::IrPolyImplementor>& implementors,
                            const std::vector<std::string>& columns) {
    const std::string list = column_list(columns);
    std::string out;
    for (std::size_t i = 0; i < implementors.size(); ++i) {
        if (i) out += kArmSeparator;
        out += "    SELECT ";
        out += sql_str(implementors[i].type_name);
        out += "::text AS \"__type__\"";
        // An arm with no further column would end its list in a dangling comma.
        if (!list.empty()) {
            out += ", ";
            out += list;
        }
        out += " FROM ";
        out += qn(implementors[i].table.module, implementors[i].table.name);
    }
    return out;
}

std::string emit_poly_union_type_only(const std::vector<ir::IrPolyImplementor>& implementors) {
    return emit_poly_union(implementors, {});
}

// With no columns the arms are plain SELECT * and no type column is added. With columns, every arm
// puts "__type__" first and then the same list, so positions line up: a fan-out source passes its
// own column through, while a plain one supplies its constant under that name.
std::string bound_union_from_clause(const std::vector<ir::IrRowSource>& rows, const std::vector<std::string>& columns) {
    const std::string list = column_list(columns);
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& source = bound_row(rows[i]).source;
        if (i) out += kArmSeparator;
        if (list.empty()) {
            out += "    SELECT * FROM ";
            out += source_ref(source);
            continue;
        }
        out += "    SELECT ";
        if (source_fanout(source) != nullptr) {
            out += "\"__type__\"";
        } else {
            out += type_disc(source.row_kind.object_type_name());
            out += " AS \"__type__\"";
        }
        out += ", ";
        out += list;
        out += " FROM ";
        out += source_ref(source);
    }
    return out;
}

// The union is aliased as the first row source, and the record is built from that row's shape.
// Expressions in the filter and ordering therefore have to refer to the first row's alias. The
// rows must be non-empty and all bound.
SqlOutput emit_bound_union_select(const ir::IrSelect& select, const std::vector<ir::IrRowSource>& rows) {
    const auto& first = bound_row(rows.front());
    const auto& alias = first.source.alias;
    // Tests the same list that bound_union_from_clause receives: without columns the arms add no
    // "__type__", so the first row's type name serves as a constant.
    auto [slots, nodes] = object_record(
        select.poly_columns.empty() ? type_disc(first.source.row_kind.object_type_name()) : qi(alias) + ".\"__type__\"",
        first.shape,
        alias);

    // PostgreSQL accepts ORDER BY under DISTINCT only for expressions in the select list, so in
    // this case the sort keys are projected beside the result.
    const bool keyed = orders_distinct_rows(select.distinct, select.order_by);
    std::string sql = "SELECT ";
    if (select.distinct) sql += "DISTINCT ";
    append_record(sql, slots, "    ", "");
    sql += " AS result";
    if (keyed) append_sort_keys(sql, select.order_by);
    sql += "\nFROM (\n";
    sql += bound_union_from_clause(rows, select.poly_columns);
    sql += "\n) AS ";
    sql += qi(alias);
    // A union of row sources never takes a row lock: the compiler refuses one.
    if (keyed) {
        // Only the filter is added here. Ordering, offset and limit go to order_distinct_rows
        // together with the statement, so the filter must already be in the text.
        append_filter(sql, select.filter);
        sql = order_distinct_rows(sql, select.order_by, select.offset, select.limit);
    } else {
        append_clauses(sql, select);
    }
    return {std::move(sql), std::nullopt,
            object_node("", first.source.row_kind.object_type_name(), 0, Cardinality::Many, std::move(nodes),
                        first.shape)};
}

// Junction rows have no object type to name, so they give nullopt instead of a type text.
std::optional<std::string> rows_type_disc(const ir::RowKind& kind) {
    switch (kind.kind()) {
    case ir::RowKind::kind_of<ir::RowKind::JunctionRows>: return std::nullopt;
    default: return type_disc(kind.object_type_name());
    }
}

std::string source_type_disc(const ir::IrSource& source) {
    if (source_fanout(source) != nullptr) return qi(source.alias) + ".\"__type__\"";
    return type_disc(source.row_kind.object_type_name());
}

// Looks for the alias at the root first and then along the joins in order, and the first match
// decides. If nothing in the path bears the alias, the fallback type name becomes the constant.
std::string result_type_disc(const ir::IrPathSelect& path, std::string_view alias, std::string_view fallback) {
    if (path.root.alias == alias) return source_type_disc(path.root);
    for (const auto& join : path.joins) {
        const ir::IrSource* target = nullptr;
        // Every join alternative has a target, so one generic lambda serves them all. The pointer
        // refers into path.joins and stays valid after the visit.
        std::visit([&](const auto& j) { target = &j.target; }, join.node);
        if (target->alias != alias) continue;
        // A function's rows carry their type only when it is polymorphic.
        if (join.is<ir::IrPathJoin::Function>() && !target->poly) return type_disc(target->row_kind.object_type_name());
        return source_type_disc(*target);
    }
    return type_disc(fallback);
}

}  // namespace zorva::sql
