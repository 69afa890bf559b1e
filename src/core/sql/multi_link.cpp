/*
 * Renders a multi link as one SQL column plus the node tree that maps the column's slots back to
 * named values. emit_multi_link takes slots and nodes from linked_record and the FROM and WHERE
 * texts from link_join, then wraps them as an array of records or as one record. The junction row
 * goes by the alias "jt", which link_join declares and link_prop_column reads, so the two must
 * change together. junction_ref spells the junction itself, including the case where the running
 * statement changes its rows. emit_link_prop_cols builds the property part of a select list for
 * one junction row.
 */
#include "core/sql/multi_link.hpp"

#include <type_traits>
#include <variant>

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/joined.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {

std::string link_prop_column(std::string_view name) {
    std::string out = "\"jt\".";
    out += qi(name);
    return out;
}

// The name stays unquoted, since this is the key a node carries and not a piece of SQL.
std::string link_prop_key(std::string_view name) {
    std::string out = "@";
    out += name;
    return out;
}

LinkedRecord linked_record(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& shape,
                           const std::vector<ir::IrLinkProp>& link_properties) {
    auto record = object_record(source_type_disc(target), shape, target.alias);
    LinkedRecord out{std::move(record.slots), std::move(record.nodes)};
    for (std::size_t k = 0; k < link_properties.size(); ++k) {
        // The slot index is taken before the slot is pushed. With 3 slots from object_record, the
        // first property's node points at slot 3 and the next at slot 4; with the two pushes
        // swapped, each node would point one past its value.
        out.nodes.push_back(ShapeNode::Scalar{link_prop_key(link_properties[k].name), out.slots.size()});
        out.slots.push_back(link_prop_column(link_properties[k].name));
    }
    return out;
}

// Neither text is a full clause pair: `where` comes without its keyword, so that the caller can
// add further conditions to it. It holds a condition in each form.
LinkJoin link_join(const ir::IrMultiLinkJoin& join, const ir::IrSource& target, std::string_view outer_alias) {
    const std::string ta = qi(target.alias);
    const std::string outer_id = qi(outer_alias) + ".id";
    // The junction read under "jt", the target joined on `target_column` of it,
    // the owner found in `owner_column`.
    auto through_junction = [&](const ir::IrSource::From& junction, std::string_view target_column,
                                std::string_view owner_column) {
        LinkJoin out;
        out.from = "FROM ";
        out.from += junction_ref(junction);
        out.from += " AS \"jt\"\n    INNER JOIN ";
        out.from += source_ref(target);
        out.from += " AS ";
        out.from += ta;
        out.from += "\n    ON ";
        out.from += ta;
        out.from += ".id = \"jt\".";
        out.from += target_column;
        out.where = "\"jt\".";
        out.where += owner_column;
        out.where += " = ";
        out.where += outer_id;
        return out;
    };
    using J = ir::IrMultiLinkJoin;
    switch (join.kind()) {
        case J::kind_of<J::Standard>: {
            const auto& j = *join.get_if<J::Standard>();
            // through_junction copies the column names into the SQL as they come. These two fixed
            // words can go in bare, while names taken from the join must pass through qi first.
            return through_junction(j.junction, "target", "source");
        }
        case J::kind_of<J::Through>: {
            const auto& j = *join.get_if<J::Through>();
            return through_junction(j.junction, qi(j.target_col), qi(j.source_col));
        }
        // The target's own key column points at the outer row, so no junction is read and "jt" is
        // not declared. Link properties cannot be selected in this form.
        case J::kind_of<J::BacklinkFk>: {
            const auto& j = *join.get_if<J::BacklinkFk>();
            LinkJoin out;
            out.from = "FROM ";
            out.from += source_ref(target);
            out.from += " AS ";
            out.from += ta;
            out.where = ta;
            out.where += '.';
            out.where += qi(j.fk_col);
            out.where += " = ";
            out.where += outer_id;
            return out;
        }
        // The remaining alternative is taken to be BacklinkJunction. A new kind of join needs its
        // own case above, because the dereference below holds for this one alone.
        default: {
            const auto& j = *join.get_if<J::BacklinkJunction>();
            // The link is walked backwards: the objects to read are matched on owner_col, and the
            // outer row on current_col.
            return through_junction(j.junction, qi(j.owner_col), qi(j.current_col));
        }
    }
}

ColumnAndNode emit_multi_link(const ir::IrMultiLinkPointer& p, std::string_view outer_alias, std::size_t position) {
    const auto& sub = p.subquery;
    // Any other number of rows than one is refused here as well, before the source is read.
    const auto* bound = sub.rows.size() == 1 ? sub.rows[0].get_if<ir::IrRowSource::Bound>() : nullptr;
    if (bound == nullptr) error::unreachable("multi-link subquery is always schema-bound");
    const auto& target = bound->source;
    auto [slots, nodes] = linked_record(target, bound->shape, p.link_properties);
    auto [from, where] = link_join(p.join, target, outer_alias);
    if (sub.filter) {
        where += " AND ";
        append_expr(where, *sub.filter);
    }

    // What follows the selected row in either form: the rows it reads and how many.
    const auto append_rows = [&](std::string& column) {
        column += from;
        column += "\n    WHERE ";
        column += where;
        append_order_by(column, sub.order_by);
        append_offset_limit(column, sub.offset, sub.limit);
        column += ')';
    };
    std::string column;
    // A scalar sub-select gives NULL when it finds no row, hence the Optional cardinality.
    // PostgreSQL raises an error if it finds several, and no limit is added here beyond the link's
    // own.
    if (p.single) {
        column = "(SELECT ";
        append_record(column, slots, "            ", "        ");
        column += "\n    ";
        append_rows(column);
        return {std::move(column), object_node(p.alias, target.row_kind.object_type_name(), position,
                                               Cardinality::Optional, std::move(nodes), bound->shape)};
    }

    // ARRAY(SELECT ...) rather than an aggregate with a fallback for no rows:
    // the same array (empty, never NULL, in the sub-select's order, limited
    // there), which the server builds without an aggregate node and in less
    // time per row.
    column = "ARRAY(SELECT ROW(\n            ";
    append_joined(column, slots, ",\n            ");
    column += "\n        )::record\n    ";
    append_rows(column);
    // The element has no name and position 0; the pointer's alias and position go to the array
    // node around it.
    auto element =
        object_node("", target.row_kind.object_type_name(), 0, Cardinality::Required, std::move(nodes), bound->shape);
    return {std::move(column), array_node(p.alias, position, std::move(element))};
}

namespace {

// The junction as a statement leaves it: its rows, less those of the objects
// whose links the statement replaces and those it removes or writes again, and
// the rows it writes.
std::string written_junction_rows(const ir::IrSource::Written& w) {
    const std::string source = "\"_jw\"." + qi(w.source_col);
    const bool one_key = w.source_col == w.target_col;
    // With columns "source" and "target" this is ("_jw"."source", "_jw"."target"). When both are
    // the same column, the comparison is on that column alone, and the selects below must return
    // as many columns as stand here.
    const std::string pair = one_key ? source : "(" + source + ", \"_jw\"." + qi(w.target_col) + ")";
    std::vector<std::string> conditions;
    // Drops the old links of each object in rows_step, whatever their target. The ids there must
    // not be NULL: NOT IN is never true against a list that holds one.
    if (w.replaced) conditions.push_back(source + " NOT IN (SELECT \"id\" FROM " + qi(w.rows_step) + ")");
    std::vector<std::string> changed;
    // Written pairs are taken out of the table's rows as well as removed ones. They come back
    // through the UNION ALL below, which keeps duplicates, so a pair already stored would
    // otherwise appear twice.
    for (const auto* steps : {&w.written_steps, &w.removed_steps}) {
        for (const auto& step : *steps) {
            changed.push_back("SELECT " + qi(w.source_col) + (one_key ? "" : ", " + qi(w.target_col)) + " FROM " +
                              qi(step));
        }
    }
    if (!changed.empty()) {
        std::string rows;
        append_joined(rows, changed, " UNION ALL ");
        conditions.push_back(pair + " NOT IN (" + rows + ")");
    }
    std::string out = "(SELECT * FROM " + qn(w.table.module, w.table.name) + " AS \"_jw\"";
    if (!conditions.empty()) {
        out += " WHERE ";
        append_joined(out, conditions, " AND ");
    }
    // Columns are matched by position, so a written step must return the table's columns in the
    // table's order.
    for (const auto& step : w.written_steps) out += " UNION ALL SELECT * FROM " + qi(step);
    return out + ")";
}

// A junction spread over the tables of a type and its subtypes: the same columns
// of each table (or of each as a statement leaves it), one table after the other.
std::string tables_as_one(const ir::IrSource::Inherited& tables) {
    // UNION ALL pairs columns by position, so they are listed by name instead of using a star: the
    // tables may hold them in different orders.
    std::string columns;
    for (std::size_t i = 0; i < tables.columns.size(); ++i) {
        if (i) columns += ", ";
        columns += qi(tables.columns[i]);
    }
    std::string out = "(";
    for (std::size_t i = 0; i < tables.parts.size(); ++i) {
        if (i) out += " UNION ALL ";
        out += "SELECT " + columns + " FROM ";
        if (const auto* table = std::get_if<ir::IrSource::Table>(&tables.parts[i])) {
            out += qn(table->module, table->name);
        } else {
            out += written_junction_rows(std::get<ir::IrSource::Written>(tables.parts[i]));
            // A sub-select in FROM gets an alias because older PostgreSQL servers refuse one
            // without it; a plain table needs none.
            out += " AS \"_jp\"";
        }
    }
    return out + ')';
}

}  // namespace

// The text carries no alias; the caller adds one, as link_join does with "jt".
std::string junction_ref(const ir::IrSource::From& junction) {
    return std::visit(
        [](const auto& rows) -> std::string {
            using T = std::decay_t<decltype(rows)>;
            if constexpr (std::is_same_v<T, ir::IrSource::Table>) {
                return qn(rows.module, rows.name);
            } else if constexpr (std::is_same_v<T, ir::IrSource::Cte>) {
                return qi(rows.name);
            } else if constexpr (std::is_same_v<T, Box<ir::IrSource::Written>>) {
                return written_junction_rows(*rows);
            } else if constexpr (std::is_same_v<T, ir::IrSource::Inherited>) {
                return tables_as_one(rows);
            } else {
                error::unreachable("a junction is read from tables or a CTE, never from the enclosing row");
            }
        },
        junction);
}

// `names` sets the columns and their order. For names a, b and a value for b alone, without a row
// type, the result is a NULL as "a", then b's value as "b". A value whose name is not listed is
// ignored, and the first of two with the same name wins. The leading comma means that the text
// must follow at least one other column.
std::string emit_link_prop_cols(const std::vector<std::string>& names, const std::vector<ir::NamedIrExpr>& values,
                                std::string_view row_type) {
    std::string out;
    for (const auto& name : names) {
        out += ", ";
        const ir::NamedIrExpr* value = nullptr;
        for (const auto& v : values) {
            if (v.first == name) {
                value = &v;
                break;
            }
        }
        if (value != nullptr) {
            append_expr(out, value->second);
        } else if (!row_type.empty()) {
            // Of the column's type: sides of a union that all leave it out would
            // otherwise make it a text, which a side that sets it does not match.
            out += "(NULL::";
            out += row_type;
            out += ").";
            out += qi(name);
        } else {
            out += "NULL";
        }
        out += " AS ";
        out += qi(name);
    }
    return out;
}

}  // namespace zorva::sql
