/*
 * Writes a path as a SELECT and builds, next to the text, the ShapeNode that describes the result
 * column. emit_path_select picks the form of the value first, then writes the FROM chain, then the
 * filter, order and limits in one of three ways that depend on how DISTINCT is handled. The chain
 * is written join by join through append_join, with a RowIds carried along so that a later join
 * can match a row that was never joined itself. Lateral steps call back into the chain writer for
 * their inner path.
 */
#include "core/sql/path_select.hpp"

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/distinct_order.hpp"
#include "core/sql/distinct_walk.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/function_select.hpp"
#include "core/sql/multi_link.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/shape_pointer.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

using J = ir::IrPathJoin;

[[noreturn]] void backlink_in_forward_step() {
    error::unreachable("a forward multi-link path step never uses a backlink join variant");
}

// The body of a lateral step: the inner path's object rows, per outer row.
std::string lateral_body(const ir::IrPathSelect& inner) {
    // Only the columns of the result's alias are selected, so the inner chain has to join that row
    // rather than skip it. The inner path is written with a RowIds of its own, so skips recorded
    // outside are not known inside.
    const auto* object = inner.result.get_if<ir::IrPathResult::Object>();
    if (object == nullptr) error::unreachable("a lateral step is only built for an object-valued computed");
    std::string body = "SELECT " + qi(object->alias) + ".* FROM " + emit_path_joins(inner.root, inner.joins);
    append_clauses(body, inner);
    return body;
}

// "JOIN {ref} AS {alias} ON {a} = {b}"
void join_line(std::string& out, std::string_view ref, std::string_view alias, std::string_view a,
               std::string_view b) {
    out += "JOIN ";
    out += ref;
    out += " AS ";
    out += alias;
    out += " ON ";
    out += a;
    out += " = ";
    out += b;
}

}  // namespace

// The default branch stands for BacklinkMulti, so a new kind of join needs its own case here and
// in append_join; get_if would give null for it.
const ir::IrSource& join_target(const ir::IrPathJoin& join) {
    switch (join.kind()) {
        case J::kind_of<J::Single>: return join.get_if<J::Single>()->target;
        case J::kind_of<J::Multi>: return join.get_if<J::Multi>()->target;
        case J::kind_of<J::BacklinkSingle>: return join.get_if<J::BacklinkSingle>()->target;
        case J::kind_of<J::Function>: return join.get_if<J::Function>()->target;
        case J::kind_of<J::Lateral>: return join.get_if<J::Lateral>()->target;
        default: return join.get_if<J::BacklinkMulti>()->target;
    }
}

namespace {

// How the two join writers differ: what parts the two lines of a junction join,
// and the sides of the equalities that match a forward step's joined row by its
// key, which the two forms write the other way round of each other.
struct JoinForm {
    char between;
    bool link_key_first;  // a single link; the junction's target line has the other order
};

// "JOIN ... ON a = b" of a forward step, whose joined row `ta` is matched by its key.
void forward_line(std::string& out, bool key_first, std::string_view ref, const std::string& ta,
                  const std::string& other) {
    const std::string key = ta + ".\"id\"";
    if (key_first) {
        join_line(out, ref, ta, key, other);
    } else {
        join_line(out, ref, ta, other, key);
    }
}

// The id of the rows under each alias the joins so far brought in: the alias's
// "id" column, or the column that stands for it where the row is not joined.
class RowIds {
public:
    // Takes the alias unquoted and returns SQL ready to use. Once t is skipped with the id
    // "j"."target", a later join on t compares with "j"."target"; an alias with no entry is taken
    // to be a joined row.
    std::string of(const std::string& alias) const {
        for (const auto& [a, id] : skipped_) {
            if (a == alias) return id;
        }
        return qi(alias) + ".\"id\"";
    }
    // Only the id is replaced: other columns of a skipped row cannot be read, as its alias is not
    // in the FROM clause.
    void skip(const std::string& alias, std::string id) { skipped_.emplace_back(alias, std::move(id)); }

private:
    std::vector<std::pair<std::string, std::string>> skipped_;
};

// Appends the text of one join and records in `ids` the row it leaves out, if it does. Joins must
// come in path order, since a join may read the alias, or the recorded id, of a row before it.
void append_join(std::string& out, const ir::IrPathJoin& join, const JoinForm& form, RowIds& ids) {
    const auto& target = join_target(join);
    const std::string ta = qi(target.alias);
    switch (join.kind()) {
        case J::kind_of<J::Single>: {
            const auto& j = *join.get_if<J::Single>();
            // The link column is read off the source alias itself, not through `ids`, so a single
            // link can only follow a row that is joined.
            forward_line(out, form.link_key_first, source_ref(target), ta, qi(j.source_alias) + "." + qi(j.fk_col));
            break;
        }
        case J::kind_of<J::Multi>: {
            const auto& j = *join.get_if<J::Multi>();
            const std::string ja = qi(j.junction_alias);
            std::string jref;
            std::string source_col;
            std::string target_col;
            if (const auto* s = j.join.get_if<ir::IrMultiLinkJoin::Standard>()) {
                jref = junction_ref(s->junction);
                source_col = "\"source\"";
                target_col = "\"target\"";
            } else if (const auto* t = j.join.get_if<ir::IrMultiLinkJoin::Through>()) {
                jref = junction_ref(t->junction);
                source_col = qi(t->source_col);
                target_col = qi(t->target_col);
            } else {
                backlink_in_forward_step();
            }
            join_line(out, jref, ja, ja + "." + source_col, ids.of(j.source_alias));
            // The junction row already holds the target's id, so the second JOIN is dropped and
            // later joins match on the junction's column.
            if (j.target_skipped) {
                ids.skip(target.alias, ja + "." + target_col);
                break;
            }
            out += form.between;
            forward_line(out, !form.link_key_first, source_ref(target), ta, ja + "." + target_col);
            break;
        }
        case J::kind_of<J::BacklinkSingle>: {
            const auto& j = *join.get_if<J::BacklinkSingle>();
            join_line(out, source_ref(target), ta, ta + "." + qi(j.fk_col), ids.of(j.source_alias));
            break;
        }
        case J::kind_of<J::Function>: {
            const auto& fn = *join.get_if<J::Function>();
            // LATERAL lets the arguments read rows joined earlier. A call that returns no rows
            // removes the outer row, as CROSS JOIN keeps no unmatched ones.
            out += "CROSS JOIN LATERAL ";
            out += schema_function_call(fn.fn_module, fn.fn_name, fn.args);
            out += " AS ";
            out += ta;
            break;
        }
        case J::kind_of<J::Lateral>:
            out += "JOIN LATERAL (\n";
            out += lateral_body(*join.get_if<J::Lateral>()->inner);
            out += "\n) AS ";
            out += ta;
            out += " ON TRUE";
            break;
        default: {
            const auto& j = *join.get_if<J::BacklinkMulti>();
            const std::string ja = qi(j.junction_alias);
            // A step that starts from its junction's row (the root) joins no junction.
            const bool from_junction = j.junction_alias == j.source_alias;
            // Equal aliases mean the junction's row is already in the FROM clause; joining it
            // again would repeat the alias.
            if (!from_junction) {
                join_line(out, junction_ref(j.junction), ja, ja + "." + qi(j.current_col), ids.of(j.source_alias));
            }
            if (j.owner_skipped) {
                ids.skip(target.alias, ja + "." + qi(j.owner_col));
                break;
            }
            if (!from_junction) out += form.between;
            join_line(out, source_ref(target), ta, ta + ".\"id\"", ja + "." + qi(j.owner_col));
            break;
        }
    }
}

}  // namespace

std::string emit_path_joins(const ir::IrSource& root, const std::vector<ir::IrPathJoin>& joins) {
    std::string out = source_ref(root) + " AS " + qi(root.alias);
    // One RowIds serves the whole chain, so a row skipped by one join is known to the next ones.
    RowIds ids;
    for (const auto& join : joins) {
        std::string line;
        append_join(line, join, JoinForm{'\n', false}, ids);
        // A backlink step that starts at its junction and skips its owner writes no text, and
        // would otherwise leave a blank line.
        if (line.empty()) continue;
        out += '\n';
        out += line;
    }
    return out;
}

std::string emit_path_join_sql(const ir::IrPathJoin& join) {
    std::string out = " ";
    // Starts with no skipped rows and forgets those it records, so the source alias must be a
    // joined row in the caller's clause.
    RowIds ids;
    append_join(out, join, JoinForm{' ', true}, ids);
    return out;
}

// These tests follow the order of the branches in emit_path_select and must change with them. An
// array of tuples is wrapped there in a record of one field, so a column or cast type that ends in
// [] gives false, and so does a free object.
bool is_tuple_per_row(const ir::IrPathResult::Scalar& scalar) {
    const auto& value = scalar.value;
    if (value.is<ir::IrExpr::JsonbField>() || value.is<ir::IrExpr::JsonbIndex>()) return false;
    const auto* column = value.get_if<ir::IrExpr::ColumnRef>();
    if (scalar.tuple_shape) {
        const auto* cast = value.get_if<ir::Box<ir::IrTypeCast>>();
        return !(column != nullptr && column->pg_type.ends_with("[]")) &&
               !(cast != nullptr && (*cast)->pg_type.ends_with("[]"));
    }
    const auto* row = value.get_if<ir::IrExpr::Row>();
    if (row != nullptr) return !row->is_free_object;
    return column != nullptr && column->pg_type.starts_with("__nt__:");
}

SqlOutput emit_path_select(const ir::IrPathSelect& path) {
    std::string sql = "SELECT ";
    // Remembered so that the keyword can be taken out again if the value turns out to be a plain
    // column.
    const std::size_t distinct_at = sql.size();
    if (path.distinct) sql += "DISTINCT ";
    const bool keyed = orders_distinct_rows(path.distinct, path.order_by);
    // Distinct records of one column are its distinct values: grouped by the column,
    // which the planner may hash, where it sorts the records (`select distinct
    // Book.author.country` over 20,000 books: 7 ms against 24).
    std::optional<std::string> grouped_value;
    ShapeNode shape;
    if (const auto* object = path.result.get_if<ir::IrPathResult::Object>()) {
        auto [slots, nodes] = object_record(result_type_disc(path, object->alias, object->type_name), object->shape,
                                            object->alias);
        append_record(sql, slots, "    ", "");
        sql += " AS result";
        shape = object_node("", object->type_name, 0, Cardinality::Many, std::move(nodes), object->shape);
    } else {
        const auto& scalar = *path.result.get_if<ir::IrPathResult::Scalar>();
        const auto& value = scalar.value;
        const auto* column = value.get_if<ir::IrExpr::ColumnRef>();
        const std::string text = emit_expr(value);
        const auto* row = value.get_if<ir::IrExpr::Row>();
        // The order of these branches matters: JSONB reads are tested first and given bare, even
        // when a tuple shape is set.
        if (value.is<ir::IrExpr::JsonbField>() || value.is<ir::IrExpr::JsonbIndex>()) {
            sql += text + " AS result";
            shape = ShapeNode::RawScalar{};
        } else if (row != nullptr && !row->is_free_object && !scalar.tuple_shape) {
            // A tuple per row: the record itself, as a free select of one gives it.
            sql += text + " AS result";
            shape = row_shape_node("", 0, row->elements, row->names, false);
        } else if (scalar.tuple_shape) {
            const auto& ts = *scalar.tuple_shape;
            auto element = composite_tuple_shape("", 0, ts.type_name, ts.members);
            const auto* cast = value.get_if<ir::Box<ir::IrTypeCast>>();
            // An array of tuples is one value, so it gets a record of one field around it; a
            // single tuple is already a record.
            if ((column != nullptr && column->pg_type.ends_with("[]")) ||
                (cast != nullptr && (*cast)->pg_type.ends_with("[]"))) {
                sql += "ROW(" + text + ") AS result";
                shape = array_node("", 0, std::move(element));
            } else {
                sql += text + " AS result";
                shape = std::move(element);
            }
        } else if (column != nullptr && column->pg_type.starts_with("__nt__:")) {
            sql += text + " AS result";
            // The prefix is seven characters long, so __nt__:Point gives Point.
            shape = ShapeNode::NamedTuple{"", 0, column->pg_type.substr(7), std::nullopt, false};
        } else if (auto type = column != nullptr ? QualifiedPgType::of(column->pg_type) : composite_enum_field(value)) {
            sql += "ROW(" + text + (type->is_array ? "::text[]" : "::text") + ") AS result";
            shape = enum_shape_node(*type, "", 0);
        } else {
            sql += "ROW(" + text + ") AS result";
            // Only a bare column with no sort keys takes this form: ROW(c) depends on c alone, so
            // GROUP BY c may select it, and NULLs fall into one group as they do under DISTINCT.
            if (path.distinct && !keyed && column != nullptr) grouped_value = text;
        }
    }
    if (grouped_value) sql.erase(distinct_at, std::string_view("DISTINCT ").size());
    if (keyed) append_sort_keys(sql, path.order_by);
    // Taken after the erase above, which shifts the text by nine characters; measured earlier, the
    // cut made for a distinct walk would fall in the wrong place.
    const std::size_t from = sql.size();
    sql += "\nFROM ";
    // The implementors' union stands in for the root under its alias; the path's joins are not
    // written in this case.
    if (!path.poly_implementors.empty()) {
        sql += "(\n" + emit_poly_union_type_only(path.poly_implementors) + "\n) AS " + qi(path.root.alias);
    } else {
        sql += emit_path_joins(path.root, path.joins);
    }
    if (keyed) {
        // The filter goes inside; order, offset and limit are handed to order_distinct_rows, which
        // takes the whole text so far and gives back its replacement.
        append_filter(sql, path.filter);
        sql = order_distinct_rows(sql, path.order_by, path.offset, path.limit);
    } else if (grouped_value) {
        if (auto from_end = distinct_walk_from(path)) {
            // The walk brings its own text from FROM onward, so the chain just written is cut off
            // and no filter is appended to it.
            sql.resize(from);
            sql += *from_end;
        } else {
            append_filter(sql, path.filter);
        }
        sql += "\nGROUP BY " + *grouped_value;
        append_offset_limit(sql, path.offset, path.limit);
    } else {
        append_clauses(sql, path);
    }
    return {std::move(sql), std::nullopt, std::move(shape)};
}

}  // namespace zorva::sql
