/*
 * Turns a group over one source into a statement of one of three kinds, or into the body of a WITH
 * step. group_rows decides which rows are read: the table with its filter, or a numbered
 * sub-select when the group has an offset or limit. The sub-select takes the source's own alias,
 * so key, shape and order expressions read the same names in both cases. The statement writers put
 * their select list in front of those rows, and the two that group append GROUP BY afterwards.
 */
#include "core/sql/group.hpp"

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/shape_pointer.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

using N = ShapeNode;

// Puts `first` in slot 0 and moves the columns one place back, since slot 0 of a record is where
// the type text goes.
std::vector<std::string> slots_after(std::string first, std::vector<std::string> columns) {
    std::vector<std::string> slots;
    slots.reserve(columns.size() + 1);
    slots.push_back(std::move(first));
    for (auto& c : columns) slots.push_back(std::move(c));
    return slots;
}

// "SELECT (...) AS "result"\nFROM ...", then the condition when there is one.
std::string select_from_group_rows(const std::vector<std::string>& slots, const ir::IrGroup& group) {
    // The condition becomes a WHERE, which PostgreSQL applies before any GROUP BY a caller
    // appends. A group whose elements are all cut by the offset therefore gives no row, not an
    // empty one.
    auto [from, condition] = group_rows(group);
    std::string sql = "SELECT ";
    append_record(sql, slots, "    ", "");
    sql += " AS \"result\"\nFROM ";
    sql += from;
    if (condition) {
        sql += "\nWHERE ";
        sql += *condition;
    }
    return sql;
}

// The record of a group's element: its rows' type text, then the group's shape.
ObjectRecord element_record(const ir::IrGroup& group) {
    return object_record(source_type_disc(group.source), group.shape, group.source.alias);
}

// The element object: the group's type, its record's nodes.
ShapeNode element_node(const ir::IrGroup& group, std::vector<ShapeNode> nodes) {
    return object_node("", group.source.row_kind.object_type_name(), 0, Cardinality::Many, std::move(nodes),
                       group.shape);
}

// The select text of one key with the node that reads it back. Both are built together, because an
// enum key cast to text also needs the enum's node.
struct KeyValue {
    std::string sql;
    ShapeNode node;
};

// A key column of an enum type is selected as text, which the decoder reads by
// the enum's node; GROUP BY still groups by the column itself.
KeyValue key_value(const ir::NamedIrExpr& key, std::size_t position) {
    const auto& [name, expr] = key;
    if (const auto* column = expr.get_if<ir::IrExpr::ColumnRef>()) {
        if (auto type = QualifiedPgType::of(column->pg_type)) {
            std::string sql;
            // A column without an alias is written bare. With alias t1 and column status the key
            // reads "t1"."status"::text.
            if (!column->alias.empty()) {
                sql += qi(column->alias);
                sql += '.';
            }
            sql += qi(column->column);
            sql += type->is_array ? "::text[]" : "::text";
            return {std::move(sql), enum_shape_node(*type, name, position)};
        }
    }
    // A key of a tuple type reads as its tuple, a named tuple's with its name, as
    // the same value read in a shape does.
    return {emit_expr(expr), free_field_shape_node(name, position, expr)};
}

}  // namespace

// GROUP BY and the PARTITION BY of the numbering both take this text, so ranks are counted within
// exactly the groups that are later formed. It needs at least one key, as callers write the
// keyword in front themselves.
std::string group_by_sql(const std::vector<ir::NamedIrExpr>& keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ", ";
        append_expr(out, keys[i].second);
    }
    return out;
}

std::string group_element_order(const std::vector<ir::IrSort>& order_by) {
    if (order_by.empty()) return {};
    std::string out = " ORDER BY ";
    append_sort_items(out, order_by);
    return out;
}

namespace {

// LEFT JOIN keeps the rows whose link is unset; their keys read through it are NULL, where an
// inner join would drop them. Joins are written in list order, so a link whose source is another
// link's target must come after that one.
std::string key_links_sql(const std::vector<ir::IrPathJoin::Single>& links, std::string_view indent) {
    std::string out;
    for (const auto& link : links) {
        const std::string target = qi(link.target.alias);
        out += '\n';
        out += indent;
        out += "LEFT JOIN ";
        out += source_ref(link.target);
        out += " AS ";
        out += target;
        out += " ON ";
        out += target;
        out += ".\"id\" = ";
        out += qi(link.source_alias);
        out += '.';
        out += qi(link.fk_col);
    }
    return out;
}

}  // namespace

std::pair<std::string, std::optional<std::string>> group_rows(const ir::IrGroup& group) {
    const std::string alias = qi(group.source.alias);
    const std::string table = source_ref(group.source) + " AS " + alias;
    // The keys' links are joined to the rows the keys are read from: the
    // numbered rows, and the outer ones where the keys are selected and
    // grouped by (elements alone read no key).
    const bool keys_read = !group.output.is<ir::IrGroupOutput::Elements>();
    // Elements alone leave the links out here, but the numbered sub-select below still joins them,
    // because its PARTITION BY reads the keys.
    const std::string links = keys_read ? key_links_sql(group.key_links, "") : std::string();
    if (!group.offset && !group.limit) {
        if (!group.filter) return {table + links, std::nullopt};
        return {table + links, emit_expr(*group.filter)};
    }
    // Ranks start at 1 in each group. Without an order_by they follow whatever order PostgreSQL
    // meets the rows in.
    std::string from = "(SELECT " + alias + ".*, row_number() OVER (PARTITION BY " + group_by_sql(group.keys) +
                       group_element_order(group.order_by) + ") AS \"__rk\"\n    FROM " + table +
                       key_links_sql(group.key_links, "    ");
    // The filter has to sit inside the sub-select, so that only matching rows get a rank. Applied
    // outside, it would leave gaps, and a limit of 3 could keep fewer than 3 matching rows.
    if (group.filter) {
        from += "\n    WHERE ";
        append_expr(from, *group.filter);
    }
    from += ") AS ";
    from += alias;
    // The sub-select gives out only the source's columns and the rank, so keys read through a link
    // need it joined again outside.
    from += links;

    // Offset 2 with limit 3 gives "__rk" > 2 AND "__rk" <= 2 + 3, which keeps ranks 3, 4 and 5. A
    // limit alone counts from 0; an offset alone has no upper bound.
    const std::string offset = group.offset ? emit_expr(*group.offset) : std::string("0");
    std::string condition = "\"__rk\" > " + offset;
    if (group.limit) {
        condition += " AND \"__rk\" <= " + offset + " + ";
        append_expr(condition, *group.limit);
    }
    return {std::move(from), std::move(condition)};
}

SqlOutput emit_group_rows(const ir::IrGroup& group) {
    auto built = element_record(group);
    constexpr std::string_view kField = "\n            ";
    std::string element = "array_agg(ROW(";
    for (std::size_t i = 0; i < built.slots.size(); ++i) {
        if (i) element += ',';
        element += kField;
        element += built.slots[i];
    }
    // The order stands inside the aggregate, because GROUP BY promises no order for the rows it
    // collects.
    element += "\n        )::record" + group_element_order(group.order_by) + ")";

    std::vector<std::string> items{"NULL::text"};
    std::vector<ShapeNode> key_nodes;
    std::string names;
    for (std::size_t i = 0; i < group.keys.size(); ++i) {
        auto key = key_value(group.keys[i], i + 1);
        items.push_back(std::move(key.sql));
        key_nodes.push_back(std::move(key.node));
        if (i) names += ", ";
        names += sql_str(group.keys[i].first);
    }
    items.push_back("ARRAY[" + names + "]::text[]");
    items.push_back(std::move(element));

    std::string sql = select_from_group_rows(items, group);
    sql += "\nGROUP BY ";
    sql += group_by_sql(group.keys);
    // The groups come in the order PostgreSQL produces them.
    const std::size_t k = group.keys.size();
    // With two keys the slots are 0 for the NULL text, 1 and 2 for the keys, 3 for the names and 4
    // for the elements, hence k + 1 and k + 2. A slot added above must move these numbers as well.
    return {std::move(sql), std::nullopt,
            N::Group{std::move(key_nodes), k + 1, k + 2, Box<ShapeNode>(element_node(group, std::move(built.nodes)))}};
}

SqlOutput emit_group_elements(const ir::IrGroup& group) {
    auto built = element_record(group);
    // The group's order only numbers the elements; the rows themselves are not ordered.
    return {select_from_group_rows(built.slots, group), std::nullopt, element_node(group, std::move(built.nodes))};
}

SqlOutput emit_group_projection(const ir::IrGroup& group, const ir::IrGroupProjection& projection) {
    auto built = build_shape(projection.pointers, group.source.alias);
    std::string sql = select_from_group_rows(slots_after("NULL::text", std::move(built.columns)), group);
    sql += "\nGROUP BY ";
    sql += group_by_sql(group.keys);
    // These order and page the groups themselves. The group's own offset and limit have already
    // cut rows in WHERE, so aggregates in the projection see only the elements that were kept.
    append_order_by(sql, projection.order_by);
    append_offset_limit(sql, projection.offset, projection.limit);
    return {std::move(sql), std::nullopt,
            N::Object{"", std::nullopt, 0, Cardinality::Many, std::move(built.nodes), false}};
}

SqlOutput emit_group(const ir::IrGroup& group) {
    using O = ir::IrGroupOutput;
    // Elements is the default case, so a new output kind would be written as elements until it
    // gets a case here.
    switch (group.output.kind()) {
        case O::kind_of<O::Groups>: return emit_group_rows(group);
        case O::kind_of<O::Projection>:
            return emit_group_projection(group, *group.output.get_if<O::Projection>()->projection);
        default: return emit_group_elements(group);
    }
}

std::string emit_group_step(const ir::IrGroup& group) {
    if (!group.output.is<ir::IrGroupOutput::Elements>()) error::unreachable("cannot appear as a CTE source");
    auto [from, condition] = group_rows(group);
    // The star also passes on "__rk" when the rows are numbered, so the step then has one column
    // more than its source.
    std::string sql = "SELECT " + qi(group.source.alias) + ".*\n    FROM " + from;
    if (condition) {
        sql += "\n    WHERE ";
        sql += *condition;
    }
    return sql;
}

}  // namespace zorva::sql
