#include "core/ir/loop_rows.hpp"
#include "core/sql/for_dml.hpp"

#include <algorithm>

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/ir/debug.hpp"
#include "core/ir/per_iteration_insert.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/context.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/for_loop.hpp"
#include "core/sql/insert.hpp"
#include "core/sql/joined.hpp"
#include "core/sql/link_write.hpp"
#include "core/sql/nested_steps.hpp"
#include "core/sql/outbox.hpp"
#include "core/sql/source_ref.hpp"
#include "core/sql/step_refs.hpp"
#include "core/sql/step_text.hpp"
#include "core/sql/update.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {
namespace {

// The steps whose columns the link values and the conflict's update of a loop's
// insert read, and the loops whose variable they read.
StepReads loop_value_reads(const ir::IrInsert& insert) {
    StepReads read;
    for (const auto& append : insert.multi_link_appends) collect_step_column_refs(append.values, read);
    if (const auto& conflict = insert.unless_conflict) {
        if (conflict->do_update) {
            for (const auto& [column, value] : *conflict->do_update) collect_step_column_refs(value, read);
        }
        if (conflict->do_update_where) collect_step_column_refs(*conflict->do_update_where, read);
    }
    return read;
}

// Whether the values read the rows of a step run once per iteration of a loop (a
// statement nested in the loop's body): each written row links those of its own
// iteration, told by the loop value its rows-step row carries.
bool reads_iteration_rows(const ir::IrMultiLinkValues& values) {
    StepNames steps;
    collect_step_refs(values, steps);
    return std::ranges::any_of(steps, [](const std::string& s) { return context::installed_correlation(s) != nullptr; });
}

bool reads_iteration_rows(const ir::IrInsert& insert) {
    return std::ranges::any_of(insert.multi_link_appends,
                               [](const ir::IrMultiLinkMutation& m) { return reads_iteration_rows(m.values); });
}

std::string binding_step(std::string_view name, const std::string& ids, const std::string* rows,
                         const std::optional<ir::IrConflict>& conflict = std::nullopt) {
    if (rows == nullptr) return step(name, "    SELECT * FROM " + qi(ids));
    return correlated_binding_step(name, ids, *rows, conflict);
}

void insert_tail(std::string& sql, const ir::IrInsert& insert, const std::vector<std::string>& columns) {
    append_insert_guard(sql, insert);
    propose_each_conflict_key_once(sql, insert, columns);
    if (insert.unless_conflict) emit_conflict(sql, *insert.unless_conflict);
    sql += "\nRETURNING *";
}

void insert_body(std::vector<std::string>& steps, const ir::IrFor& loop, const ir::IrInsert& insert,
                 std::string_view name, const std::string& source, const std::optional<std::string>& outer) {
    const std::string ids = std::string(name) + "__ids";
    const std::string rows = std::string(name) + "__rows";
    const std::string qs = qi(source);
    const std::string carried = qs + (outer ? ".\"_outer\"" : ".\"v\"");
    // The statements nested in the insert's values are steps before it.
    append_all(steps, emit_user_cte_parts(insert.nested_ctes));
    const auto correlated = correlated_append_indices(insert.multi_link_appends, {&loop.body_ctes, &insert.nested_ctes});
    if (outer) {
        // A loop run once per iteration of an enclosing one: each row carries the
        // enclosing value, which the binding shows, and, for the links and the
        // conflict's update that read this loop's value or the enclosing one's,
        // its own.
        const bool iteration = reads_a_loop_value(insert);
        steps.push_back(emit_iteration_rows_cte(insert, rows, source, carried, iteration ? qs + ".\"v\"" : ""));
        steps.push_back(emit_insert_from_rows_cte(insert, ids, rows, iteration ? source : std::string()));
        append_all(steps, loop_append_steps(insert, correlated, ids, rows, name, source, true));
        steps.push_back(binding_step(name, ids, &rows, insert.unless_conflict));
        append_all(steps, binding_enqueue_ctes(*loop.body, name));
        return;
    }
    // Links or a conflict's update that read this loop's value read it from the
    // rows step, whose "_outer" is that value.
    const std::string_view own = source;
    const bool per_row = !correlated.empty() || reads_loop_value(insert, source);
    if (!per_row) {
        const auto cols = loop_insert_columns(insert);
        std::string sql = "INSERT INTO " + target_ref(insert.target) + " (" + joined(cols.columns, ", ") +
                          ")\nSELECT " + joined(cols.values, ", ") + " FROM " + qs +
                          nested_cte_join(insert.nested_ctes, cols.exprs);
        insert_tail(sql, insert, cols.columns);
        steps.push_back(step(ids, sql));
    } else {
        steps.push_back(emit_iteration_rows_cte(insert, rows, source, carried));
        steps.push_back(emit_insert_from_rows_cte(insert, ids, rows));
    }
    append_all(steps, loop_append_steps(insert, correlated, ids, rows, name, own));
    steps.push_back(binding_step(name, ids, nullptr, insert.unless_conflict));
    append_all(steps, binding_enqueue_ctes(*loop.body, name));
}

void update_body(std::vector<std::string>& steps, const ir::IrFor& loop, const ir::IrUpdate& update,
                 std::string_view name, const std::string& source) {
    const std::string ids = std::string(name) + "__ids";
    const std::string qa = qi(update.target.alias);
    const std::string qs = qi(source);
    const auto sets = update_set_fragments(update.assignments, update.rewrites, "");
    auto matched = [&](const std::string& columns, const std::string& table) {
        // Nothing to write: the rows some iteration matches, each once.
        std::string sql = "SELECT " + columns + " FROM " + table + " AS " + qa + "\nWHERE EXISTS (SELECT 1 FROM " + qs;
        append_filter(sql, update.filter);
        return sql + ")";
    };
    // The statements nested in its values, steps it reads per iteration.
    if (update.multi_link_appends.empty() || !sets.empty()) append_all(steps, emit_user_cte_parts(update.nested_ctes));
    if (!update.poly_implementors.empty()) {
        std::vector<std::string> cols;
        std::vector<std::string> returned;
        for (const auto& c : update.poly_columns) {
            cols.push_back(qi(c));
            returned.push_back(qa + "." + qi(c));
        }
        std::vector<std::string> arms;
        for (std::size_t i = 0; i < update.poly_implementors.size(); ++i) {
            const auto& implementor = update.poly_implementors[i];
            const context::ConcreteTypeScope concrete(update.target.alias, implementor.type_name);
            const auto sets = update_set_fragments(update.assignments, update.rewrites, "");
            const std::string table = qn(implementor.table.module, implementor.table.name);
            const std::string u = numbered(ids, "__u", i);
            std::string body;
            if (sets.empty()) {
                body = matched(joined(returned, ", "), table);
            } else {
                body = emit_loop_update(update, table, sets, qs, joined(returned, ", "));
            }
            steps.push_back(step(u, body));
            // Each implementor's rows are queued for every index request.
            append_all(steps, poly_enqueue_vector_ctes(update.enqueue_vector, implementor, u));
            append_all(steps, poly_enqueue_search_ctes(update.enqueue_search, implementor, u));
            arms.push_back("SELECT " + sql_str(implementor.type_name) + "::text AS \"__type__\", " +
                           joined(cols, ", ") + " FROM " + qi(u));
        }
        steps.push_back(step(ids, joined(arms, "\nUNION ALL\n")));
    } else if (!sets.empty()) {
        steps.push_back(step(ids, emit_loop_update(update, target_ref(update.target), sets, qs, qa + ".*")));
    } else if (!update.multi_link_appends.empty()) {
        steps.push_back(for_append_ids_step(update, ids, source));
        append_all(steps, for_append_steps(update, ids, std::string(name) + "_", source));
        // The ids step holds an object once per iteration that matches it; the
        // binding shows each updated object once.
        steps.push_back(step(name, "    SELECT DISTINCT ON (\"id\") * FROM " + qi(ids)));
        append_all(steps, binding_enqueue_ctes(*loop.body, name));
        return;
    } else {
        steps.push_back(step(ids, matched(qa + ".*", target_ref(update.target))));
    }
    steps.push_back(binding_step(name, ids, nullptr));
    append_all(steps, binding_enqueue_ctes(*loop.body, name));
}

void nested_loop_body(std::vector<std::string>& steps, const ir::IrFor& loop, std::string_view name,
                      const std::string& source) {
    const auto& inner_loop = *loop.body->get_if<ir::IrFor>();
    const std::string inner = ir::loop_rows_name(inner_loop.var_name);
    steps.push_back(emit_nested_for_iterator(inner_loop.iterator, inner, source));
    append_all(steps, emit_user_cte_parts(inner_loop.body_ctes));
    const auto* insert = inner_loop.body->get_if<ir::IrInsert>();
    if (insert == nullptr) {
        error::unreachable("a nested for-loop's own body is an insert: " + ir::debug_text(*inner_loop.body));
    }
    const std::string ids = std::string(name) + "__ids";
    const std::string qi_inner = qi(inner);
    if (!insert->multi_link_appends.empty() || reads_a_loop_value(*insert)) {
        // Links and a conflict's update may read either loop's value: the rows
        // step carries both.
        const std::string rows = std::string(name) + "__rows";
        append_all(steps, emit_user_cte_parts(insert->nested_ctes));
        steps.push_back(emit_iteration_rows_cte(*insert, rows, inner, qi_inner + ".\"_outer\"", qi_inner + ".\"v\""));
        steps.push_back(emit_insert_from_rows_cte(*insert, ids, rows, inner));
        const auto correlated =
            correlated_append_indices(insert->multi_link_appends, {&inner_loop.body_ctes, &insert->nested_ctes});
        append_all(steps, loop_append_steps(*insert, correlated, ids, rows, name, inner, true));
        steps.push_back(binding_step(name, ids, nullptr));
        append_all(steps, binding_enqueue_ctes(*loop.body, name));
        return;
    }
    // The enclosing loop's value is read from the row, which carries it: a join
    // back to the enclosing loop's rows by that value would take each row once per
    // enclosing iteration of the same value.
    const auto cols = [&] {
        const context::CarriedLoopScope carried(inner, qi_inner + ".\"_outer\"");
        return loop_insert_columns(*insert);
    }();
    std::string sql = "INSERT INTO " + target_ref(insert->target) + " (" + joined(cols.columns, ", ") + ")\nSELECT " +
                      joined(cols.values, ", ") + " FROM " + qi_inner;
    insert_tail(sql, *insert, cols.columns);
    steps.push_back(step(ids, sql));
    steps.push_back(binding_step(name, ids, nullptr));
    append_all(steps, binding_enqueue_ctes(*loop.body, name));
}

}  // namespace

std::string correlated_binding_step(std::string_view name, std::string_view ids, std::string_view rows,
                                    const std::optional<ir::IrConflict>& conflict) {
    const std::string qids = qi(ids);
    const std::string qrows = qi(rows);
    std::string on = qrows + ".\"id\" = " + qids + ".\"id\"";
    if (conflict && conflict->do_update && conflict->on) {
        std::vector<std::string> same;
        for (const auto* t : conflict_keys(*conflict->on)) {
            const auto* col = t->get_if<ir::IrExpr::ColumnRef>();
            if (col == nullptr) {
                same.clear();
                break;
            }
            same.push_back(qrows + "." + qi(col->column) + " = " + qids + "." + qi(col->column));
        }
        if (!same.empty()) on = "(" + on + " OR (" + joined(same, " AND ") + "))";
    }
    return step(name, "SELECT " + qids + ".*, " + qrows + ".\"_outer\" AS " + qi("_outer__" + std::string(name)) +
                          " FROM " + qids + " JOIN " + qrows + " ON " + on);
}

std::vector<std::string> emit_for_dml_ctes_within(const ir::IrFor& loop, std::string_view name,
                                                  const std::optional<std::string>& outer) {
    const std::string source = ir::loop_rows_name(loop.var_name);
    std::vector<std::string> steps;
    steps.push_back(outer ? emit_nested_for_iterator(loop.iterator, source, *outer)
                          : emit_for_source(loop, source).second);
    append_all(steps, emit_user_cte_parts(loop.body_ctes));
    const auto& body = *loop.body;
    if (const auto* insert = body.get_if<ir::IrInsert>()) {
        insert_body(steps, loop, *insert, name, source, outer);
    } else if (const auto* update = body.get_if<ir::IrUpdate>()) {
        update_body(steps, loop, *update, name, source);
    } else if (body.is<ir::IrFor>()) {
        nested_loop_body(steps, loop, name, source);
    } else {
        error::unreachable("for-loop body is not a mutation: " + ir::debug_text(body));
    }
    return steps;
}

std::vector<std::string> loop_append_steps(const ir::IrInsert& insert, const std::vector<std::size_t>& correlated,
                                           std::string_view ids, std::string_view rows, std::string_view prefix,
                                           std::string_view source, bool enclosed) {
    std::vector<std::string> steps;
    const std::string qs = qi(source);
    const std::string qr = qi(rows);
    for (std::size_t i = 0; i < insert.multi_link_appends.size(); ++i) {
        const auto& append = insert.multi_link_appends[i];
        const std::string add = numbered(prefix, "__ml_add_", i);
        if (std::find(correlated.begin(), correlated.end(), i) != correlated.end()) {
            const auto* ref = append.values.source.get_if<ir::IrMultiLinkValueSource::CteRef>();
            if (ref == nullptr) error::unreachable("only a CTE-backed value can carry an iteration key");
            steps.push_back(emit_correlated_ml_append_cte(append, rows, ref->cte, add, ids, insert.target.alias));
            continue;
        }
        StepReads read;
        collect_step_column_refs(append.values, read);
        const bool reads_loop = (enclosed ? !read.loops.empty() : !source.empty() && read.steps.contains(source)) ||
                                reads_iteration_rows(append.values);
        if (!reads_loop) {
            steps.push_back(emit_ml_append_cte(append, ids, insert.target.alias, add));
            continue;
        }
        // Each written row with its rows-step row, which carries the value of its
        // own iteration: a read of the loop's variable reads it there, with no join
        // back to the loop's rows by the value (IS NOT DISTINCT FROM, which the
        // server tests pair by pair, so that the step grew with the square of the rows).
        const std::string joins = " JOIN " + qr + " ON " + qr + ".\"id\" = " + qi(insert.target.alias) + ".\"id\"";
        // In a loop enclosed in another the row also holds the enclosing loop's
        // value, which a read of any other loop's variable reads.
        const context::CarriedLoopScope carried(enclosed ? source : std::string_view(), qr + ".\"_outer\"",
                                                enclosed ? qr + ".\"_iter\"" : std::string());
        steps.push_back(emit_ml_append_cte(append, ids, insert.target.alias, add, false, joins));
    }
    return steps;
}

bool reads_a_loop_value(const ir::IrInsert& insert) {
    return !loop_value_reads(insert).loops.empty() || reads_iteration_rows(insert);
}

bool reads_loop_value(const ir::IrInsert& insert, std::string_view source) {
    return loop_value_reads(insert).steps.contains(source) || reads_iteration_rows(insert);
}

std::string emit_for_ml_append_cte(const ir::IrMultiLinkMutation& append, std::string_view rows,
                                   std::string_view step_name, std::string_view value_column) {
    const std::string r = qi(rows);
    const std::string source_col = qi(append.source_col);
    const std::string target_col = qi(append.target_col);
    // Whole rows for the read of the links as the statement leaves them.
    return step(step_name, "INSERT INTO " + qn(append.module, append.junction_table) + " (" + source_col + ", " +
                               target_col + ")\nSELECT " + r + ".\"id\", " + r + "." + qi(value_column) + " FROM " +
                               r + "\nON CONFLICT DO NOTHING\nRETURNING " +
                               (append.read_back ? std::string("*") : source_col + ", " + target_col));
}

std::string emit_for_nested_insert_cte(const ir::IrInsert& insert, std::string_view rows, std::string_view source,
                                       std::string_view step_name, std::string_view new_id_column, bool whole_rows) {
    const std::string r = qi(rows);
    const std::string qs = qi(source);
    std::vector<std::string> cols{"\"id\""};
    std::vector<std::string> vals{r + "." + qi(new_id_column)};
    for (const auto& [column, value] : insert.assignments) {
        if (column == "id") continue;  // the id is the one pre-generated for the row
        cols.push_back(qi(column));
        vals.push_back(emit_expr(value));
    }
    // One row per row of the update's ids: a loop over a value twice (`{'a', 'a'}`) joins
    // each of them to both iterations, whose values are the same.
    return step(step_name, "INSERT INTO " + target_ref(insert.target) + " (" + joined(cols, ", ") +
                               ")\nSELECT DISTINCT ON (" + r + "." + qi(new_id_column) + ") " + joined(vals, ", ") +
                               " FROM " + r + ", " + qs + "\nWHERE " + r + ".\"_iter\" = " + qs +
                               ".\"v\"\nRETURNING " + (whole_rows ? "*" : "\"id\""));
}

std::string for_append_ids_step(const ir::IrUpdate& update, std::string_view ids_name, std::string_view source) {
    const std::string qa = qi(update.target.alias);
    const std::string qs = qi(source);
    std::string new_ids;
    for (std::size_t i = 0; i < update.multi_link_appends.size(); ++i) {
        if (const auto* insert = ir::per_iteration_insert(update.multi_link_appends[i], update.nested_ctes)) {
            new_ids += ", " + id_default(*insert) + " AS " + qi("_new_" + std::to_string(i));
        }
    }
    std::string sql = qi(ids_name) + " AS (\nSELECT " + qa + ".*, " + qs + ".\"v\" AS \"_iter\"" + new_ids + " FROM " +
                      target_ref(update.target) + " AS " + qa + ", " + qs;
    append_filter(sql, update.filter);
    return sql + "\n)";
}

std::vector<std::string> for_append_steps(const ir::IrUpdate& update, std::string_view ids_name,
                                          std::string_view prefix, std::string_view source) {
    std::vector<std::string> steps;
    for (std::size_t i = 0; i < update.multi_link_appends.size(); ++i) {
        const auto& append = update.multi_link_appends[i];
        const std::string add = numbered(prefix, "_ml_add_", i);
        if (const auto* insert = ir::per_iteration_insert(append, update.nested_ctes)) {
            const std::string new_id = "_new_" + std::to_string(i);
            steps.push_back(emit_for_nested_insert_cte(*insert, ids_name, source, numbered(prefix, "_ml_ins_", i), new_id,
                                                       append.read_back));
            steps.push_back(emit_for_ml_append_cte(append, ids_name, add, new_id));
        } else {
            steps.push_back(emit_for_ml_append_cte(append, ids_name, add, "_iter"));
        }
    }
    return steps;
}

}  // namespace zorva::sql
