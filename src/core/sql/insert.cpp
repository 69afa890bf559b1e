/*
 * Writes inserts in three forms: one row with its own values, that row as a chain of WITH steps
 * when it also writes multi links, and many rows read from an earlier step. insert_columns settles
 * the column list for all three, with rewrites taking the place of assignments. The single-row
 * text carries neither a conflict clause nor RETURNING; whoever needs them appends the conflict
 * first and RETURNING last, as SQL demands.
 */
#include "core/sql/insert.hpp"

#include <algorithm>
#include <set>

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/sql/context.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/joined.hpp"
#include "core/sql/link_write.hpp"
#include "core/sql/nested_steps.hpp"
#include "core/sql/source_ref.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {

// Pairs columns[i] with values[i], first the assignments that no rewrite replaces, then the
// rewrites. Assignments to name and slug with a rewrite of slug give name, slug, the latter with
// the rewrite's value. The values point into both arguments, which must outlive the result.
InsertColumns insert_columns(const std::vector<ir::NamedIrExpr>& assignments,
                             const std::vector<ir::IrRewrite>& rewrites) {
    std::set<std::string_view> rewritten;
    for (const auto& r : rewrites) rewritten.insert(r.column);
    InsertColumns out;
    for (const auto& [column, value] : assignments) {
        // PostgreSQL rejects an insert that names a column twice, so the replaced assignment has
        // to go.
        if (rewritten.contains(column)) continue;
        out.columns.push_back(qi(column));
        out.values.push_back(&value);
    }
    for (const auto& r : rewrites) {
        out.columns.push_back(qi(r.column));
        out.values.push_back(&r.expr);
    }
    return out;
}

std::vector<std::string> value_texts(const InsertColumns& columns) {
    std::vector<std::string> out;
    out.reserve(columns.values.size());
    for (const auto* v : columns.values) out.push_back(emit_expr(*v));
    return out;
}

std::string emit_insert_row_sql(const ir::IrInsert& insert) {
    const auto cols = insert_columns(insert.assignments, insert.rewrites);
    const auto vals = value_texts(cols);
    const std::string target = target_ref(insert.target);
    const std::string from = nested_cte_from(insert.nested_ctes, cols.values, " ");
    // VALUES takes no WHERE, so a guarded row is written as a SELECT. With no columns both lists
    // are left out, as empty parentheses are not valid SQL.
    if (insert.guard) {
        // The guard filters the single row: when it is false nothing is inserted.
        std::string sql = "INSERT INTO " + target;
        if (!cols.columns.empty()) sql += " (" + joined(cols.columns, ", ") + ")";
        sql += " SELECT";
        if (!cols.columns.empty()) sql += " " + joined(vals, ", ");
        sql += from;
        sql += " WHERE ";
        append_expr(sql, *insert.guard);
        return sql;
    }
    // Values that read the rows of nested steps need a FROM, which VALUES cannot have either.
    if (!insert.nested_ctes.empty()) {
        return "INSERT INTO " + target + " (" + joined(cols.columns, ", ") + ") SELECT " + joined(vals, ", ") + from;
    }
    if (!cols.columns.empty()) {
        return "INSERT INTO " + target + " (" + joined(cols.columns, ", ") + ") VALUES (" + joined(vals, ", ") + ")";
    }
    return "INSERT INTO " + target + " DEFAULT VALUES";
}

std::string do_update_sets(const std::vector<ir::NamedIrExpr>& assignments) {
    std::string out;
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        if (i) out += ", ";
        // The column on the left stays without a table alias, because PostgreSQL accepts none
        // there.
        out += qi(assignments[i].first);
        out += " = ";
        append_expr(out, assignments[i].second);
    }
    return out;
}

// Splits a tuple or row into its parts, so that two keys are written (a, b) and not ((a, b)),
// which would be one row expression. Any other expression is a single key. The pointers lead into
// `on`.
std::vector<const ir::IrExpr*> conflict_keys(const ir::IrExpr& on) {
    const std::vector<ir::IrExpr>* elements = nullptr;
    if (const auto* t = on.get_if<ir::IrExpr::Tuple>()) elements = &t->elements;
    if (const auto* r = on.get_if<ir::IrExpr::Row>()) elements = &r->elements;
    if (elements == nullptr) return {&on};
    std::vector<const ir::IrExpr*> out;
    out.reserve(elements->size());
    for (const auto& e : *elements) out.push_back(&e);
    return out;
}

void emit_conflict(std::string& sql, const ir::IrConflict& conflict) {
    std::string target;
    // With no target, DO NOTHING covers a conflict on any unique constraint. DO UPDATE needs one
    // in PostgreSQL, so an update must come with `on`.
    if (conflict.on) {
        target = "(";
        const auto keys = conflict_keys(*conflict.on);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i) target += ", ";
            append_expr(target, *keys[i]);
        }
        target += ')';
    }
    sql += " ON CONFLICT ";
    if (!target.empty()) sql += target + " ";
    if (!conflict.do_update) {
        sql += "DO NOTHING";
        return;
    }
    sql += "DO UPDATE SET ";
    sql += do_update_sets(*conflict.do_update);
    // An existing row that fails this condition is left unchanged and RETURNING omits it, so steps
    // that read the insert's result do not see it either.
    if (conflict.do_update_where) {
        sql += " WHERE ";
        append_expr(sql, *conflict.do_update_where);
    }
}

// Wraps the insert's select so that a conflict key proposed by two rows fails an assertion that
// names the key. PostgreSQL itself refuses to let one DO UPDATE touch a row twice, but its error
// does not say which key. It must run before emit_conflict, since everything after the column list
// moves into a sub-select, where ON CONFLICT cannot stand.
void propose_each_conflict_key_once(std::string& sql, const ir::IrInsert& insert,
                                    const std::vector<std::string>& columns) {
    const auto& conflict = insert.unless_conflict;
    if (!conflict || !conflict->do_update || !conflict->on) return;
    std::vector<std::string> keys;
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (const ir::IrExpr* e : conflict_keys(*conflict->on)) {
        const auto* column = e->get_if<ir::IrExpr::ColumnRef>();
        // A key the insert does not write is its default, whatever the row.
        if (column == nullptr || std::ranges::find(columns, qi(column->column)) == columns.end()) return;
        keys.push_back("\"_proposed\"." + qi(column->column));
        names.push_back(column->column);
        // quote_nullable turns a null into the word NULL; a plain null would make the whole
        // concatenated message null.
        values.push_back("quote_nullable(" + keys.back() + "::text)");
    }
    const std::string head = "INSERT INTO " + target_ref(insert.target) + " (" + joined(columns, ", ") + ")\n";
    // The rest is cut off by the length of this head, so the caller's text must match it to the
    // character, line break included. A change to either one needs the same change in the other.
    if (!sql.starts_with(head)) error::unreachable("a loop's insert opens with its column list");
    const bool one = keys.size() == 1;
    const std::string named = one ? names.front() : "(" + joined(names, ", ") + ")";
    // Keys a = 1 and b = 2 are named (a, b) and shown as ('1', '2'); a single key has no
    // parentheses.
    const std::string shown = one ? values.front() : "'(' || " + joined(values, " || ', ' || ") + " || ')'";
    const std::string twice =
        sql_str("object of " + std::string(insert.target.row_kind.object_type_name()) + " with " + named + " ") +
        " || " + shown + " || " +
        sql_str(" is written by more than one iteration of the for loop: nothing was written");
    const std::string list = joined(columns, ", ");
    // The inner select's columns are renamed by position to the insert's own, so the keys can be
    // read by name. Keys 7, 7 and 9 get "_times" 2, 2 and 1, and only the first two rows reach the
    // assertion. The outer list leaves "_times" out again, to match the insert's columns.
    sql = head + "SELECT " + list + " FROM (\nSELECT \"_proposed\".*, count(*) OVER (PARTITION BY " + joined(keys, ", ") +
          ") AS \"_times\"\nFROM (\n" + sql.substr(head.size()) + "\n) AS \"_proposed\"(" + list +
          ")\n) AS \"_proposed\"\nWHERE CASE WHEN \"_times\" = 1 THEN TRUE ELSE \"_zorva\".assert(FALSE, " + twice +
          ") END";
}

// Opens a WHERE of its own, so `sql` must end in a select that has no condition yet.
void append_insert_guard(std::string& sql, const ir::IrInsert& insert) {
    if (!insert.guard) return;
    sql += "\nWHERE ";
    append_expr(sql, *insert.guard);
}

namespace {

// Which of the rows an insert returns a link write takes. After DO UPDATE the
// insert returns the existing row in place of its own; the table, read in the
// statement's snapshot, holds the existing rows and none of the inserted ones.
std::string conflict_rows_filter(ir::IrMultiLinkMutation::Rows rows, const ir::IrInsert& insert) {
    if (rows == ir::IrMultiLinkMutation::Rows::All) return {};
    const std::string exists = "EXISTS (SELECT 1 FROM " + target_ref(insert.target) + " AS \"_old\" WHERE \"_old\".\"id\" = " +
                               qi(insert.target.alias) + ".\"id\")";
    return rows == ir::IrMultiLinkMutation::Rows::Existing ? "\nWHERE " + exists : "\nWHERE NOT " + exists;
}

}  // namespace

// For the name x the steps are the nested ones, x__ids, x__ml_add_0 and so on, then x. The order
// matters, since a WITH step can read only those before it.
std::vector<std::string> emit_insert_multilink_ctes(const ir::IrInsert& insert, std::string_view name) {
    const std::string ids = std::string(name) + "__ids";
    auto steps = emit_user_cte_parts(insert.nested_ctes);
    std::string row = emit_insert_row_sql(insert);
    // When DO NOTHING meets a conflict, RETURNING gives no row, so the link steps find nothing to
    // link from.
    if (insert.unless_conflict) emit_conflict(row, *insert.unless_conflict);
    row += "\nRETURNING *";
    steps.push_back(qi(ids) + " AS (\n" + row + "\n)");
    // The junction steps read the rows this statement inserted, never the table.
    for (std::size_t i = 0; i < insert.multi_link_appends.size(); ++i) {
        const auto& append = insert.multi_link_appends[i];
        steps.push_back(emit_ml_append_cte(append, ids, insert.target.alias,
                                           std::string(name) + "__ml_add_" + std::to_string(i), false, {},
                                           conflict_rows_filter(append.rows, insert)));
    }
    // The last step repeats the inserted rows under the plain name, so readers of that name need
    // not know about the steps in between.
    steps.push_back(qi(name) + " AS (\n    SELECT * FROM " + qi(ids) + "\n)");
    return steps;
}

std::string emit_insert_from_rows_cte(const ir::IrInsert& insert, std::string_view cte_name,
                                      std::string_view rows_name, std::string_view own_source) {
    // The rows step already holds the id, an assigned one included.
    std::vector<std::string> cols{"\"id\""};
    // The id already leads the list; a second one would be a duplicate column. The same list names
    // the insert's columns and the rows step's, so that step must give each column under its own
    // name.
    for (auto& c : insert_columns(insert.assignments, insert.rewrites).columns) {
        if (c != "\"id\"") cols.push_back(std::move(c));
    }
    const std::string list = joined(cols, ", ");
    std::string body = "INSERT INTO " + target_ref(insert.target) + " (" + list + ")\nSELECT " + list + " FROM " +
                       qi(rows_name);
    if (insert.unless_conflict) {
        // An update of the existing row may read the loop's value: the one its rows
        // row carries, found by the id the row was proposed with.
        const std::string rows = qi(rows_name);
        // DO UPDATE sees only the existing row and EXCLUDED, not the select's source, so a loop
        // value has to be fetched by a sub-select on the proposed id.
        auto proposed = [&](std::string_view column) {
            return "(SELECT " + rows + "." + qi(column) + " FROM " + rows + " WHERE " + rows + ".\"id\" = EXCLUDED.\"id\")";
        };
        propose_each_conflict_key_once(body, insert, cols);
        // The scope has to stay open while emit_conflict writes the update's expressions, which
        // are the ones that may read the loop. Without a source of its own the loop has no "_iter"
        // look-up.
        const context::CarriedLoopScope carried(own_source, proposed("_outer"),
                                                own_source.empty() ? std::string() : proposed("_iter"));
        emit_conflict(body, *insert.unless_conflict);
    }
    body += "\nRETURNING *";
    return qi(cte_name) + " AS (\n" + body + "\n)";
}

}  // namespace zorva::sql
