/*
 * Writes the SQL of an update in one of four forms, chosen by `emit_update_stmt` from what the
 * update has to do besides setting columns. Each form gets the list of WITH steps built so far,
 * adds its own, and ends in a select or in the update itself. The forms share
 * `update_set_fragments` for the SET list and turn to a plain read of the matching rows when that
 * list is empty. `emit_loop_update` stands apart and writes the MERGE for an update inside a loop.
 */
#include "core/sql/update.hpp"

#include <set>

#include "common/sql_quote.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/context.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/joined.hpp"
#include "core/sql/link_write.hpp"
#include "core/sql/nested_steps.hpp"
#include "core/sql/outbox.hpp"
#include "core/sql/poly_write.hpp"
#include "core/sql/returning.hpp"
#include "core/sql/shape_pointer.hpp"
#include "core/sql/source_ref.hpp"
#include "core/sql/step_text.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {
namespace {

// With two implementors the writing steps are `_u0` and `_u1`, each followed by its queueing
// steps, and the statement ends in two selects joined by UNION ALL. The index `i` ties a step to
// its arm, so both must use the same numbering.
SqlOutput interface_form(const ir::IrUpdate& update, std::vector<std::string> steps) {
    const std::string qa = qi(update.target.alias);
    const std::string nested = nested_cte_from(update.nested_ctes, value_refs(update.assignments, update.rewrites), "\n");
    std::vector<std::string> arms;
    for (std::size_t i = 0; i < update.poly_implementors.size(); ++i) {
        const auto& implementor = update.poly_implementors[i];
        // Opened before the SET list is rendered and held to the end of the turn, so the
        // assignments, filter and link steps of one implementor are all written under its concrete
        // type. This is also why the SET list is built anew on each turn.
        const context::ConcreteTypeScope concrete(update.target.alias, implementor.type_name);
        const auto sets = update_set_fragments(update.assignments, update.rewrites, "");
        const std::string u = "_u" + std::to_string(i);
        if (has_link_changes(update)) {
            append_all(steps, emit_update_multilink_cte_parts(concrete_poly_update(update, implementor), u, false));
        } else {
            const std::string table = qn(implementor.table.module, implementor.table.name);
            std::string body;
            // With no column to set, the step still exists under the same name and yields the
            // matching ids, so the queueing steps and the arm can read `_u0` in either case.
            if (sets.empty()) {
                body = "SELECT " + qa + ".\"id\" FROM " + table + " AS " + qa;
                append_filter(body, update.filter);
            } else {
                body = "UPDATE " + table + " AS " + qa + "\nSET " + joined(sets, ", ") + nested;
                append_filter(body, update.filter);
                body += "\nRETURNING " + qa + ".\"id\"";
            }
            steps.push_back(step(u, body));
        }
        // Each implementor's rows are queued for every index request, or its
        // indexes would go stale.
        append_all(steps, poly_enqueue_vector_ctes(update.enqueue_vector, implementor, u));
        append_all(steps, poly_enqueue_search_ctes(update.enqueue_search, implementor, u));
        arms.push_back(poly_row_arm(implementor, u, i));
    }
    return {"WITH\n" + joined(steps, ",\n") + "\n" + joined(arms, "\nUNION ALL\n"), std::nullopt,
            emit_returning_shape(update.target, update.returning, true).shape};
}

// The row and its links are written by separate steps, so the answer is a select over `_ids`. That
// step is given the alias of the target, which lets the returned pointers be written as if they
// read the table.
SqlOutput multi_link_form(const ir::IrUpdate& update, std::vector<std::string> steps) {
    const std::string qa = qi(update.target.alias);
    auto returned = emit_returning_shape(update.target, update.returning, true);
    append_all(steps, update_multilink_steps(update, ""));
    append_all(steps, enqueue_ctes(update.enqueue_vector, "_ids"));
    append_all(steps, enqueue_search_ctes(update.enqueue_search, "_ids", update.enqueue_vector.size()));
    std::string sql = "WITH\n" + joined(steps, ",\n") + "\nSELECT ";
    if (update.returning.empty()) {
        sql += "(\n    " + qa + ".id\n)";
    } else {
        append_record(sql, returning_slots(update.target, update.returning, update.target.alias), "    ", "");
    }
    sql += " AS result\nFROM \"_ids\" AS " + qa;
    return {std::move(sql), std::nullopt, std::move(returned.shape)};
}

// The written rows are needed twice, by the queueing steps and by the answer, so the write goes
// into the step `_w` and both read from there. Without that step nothing could be queued in the
// same statement.
SqlOutput queue_form(const ir::IrUpdate& update, std::vector<std::string> steps) {
    const std::string qa = qi(update.target.alias);
    const std::string target = target_ref(update.target);
    const auto sets = update_set_fragments(update.assignments, update.rewrites, "");
    std::string body;
    // Whole rows are selected here, so `_w` has the columns the final select may ask for even
    // though nothing is written.
    if (sets.empty()) {
        body = "    SELECT " + qa + ".* FROM " + target + " AS " + qa;
        append_filter(body, update.filter);
    } else {
        body = "    UPDATE " + target + " AS " + qa + "\n    SET " + joined(sets, ", ") +
               nested_cte_from(update.nested_ctes, value_refs(update.assignments, update.rewrites), "\n    ");
        append_filter(body, update.filter);
        // The final select reads the returned pointers from this step: it hands on
        // whole rows when there are any to read.
        body += update.returning.empty() ? "\n    RETURNING \"id\"" : "\n    RETURNING *";
    }
    steps.push_back(step("_w", body));
    append_all(steps, enqueue_ctes(update.enqueue_vector, "_w"));
    append_all(steps, enqueue_search_ctes(update.enqueue_search, "_w", update.enqueue_vector.size()));
    auto final_select = shape_select_from_cte(update.target, update.returning, "_w");
    return {"WITH\n" + joined(steps, ",\n") + "\n" + final_select.sql.value_or("SELECT * FROM \"_w\""), std::nullopt,
            std::move(final_select.shape)};
}

// The one form where the update can be the main statement and return its own rows. The WITH
// keyword is left out when there are no steps, as an empty list is a syntax error.
SqlOutput plain_form(const ir::IrUpdate& update, const std::vector<std::string>& steps) {
    const std::string qa = qi(update.target.alias);
    const std::string target = target_ref(update.target);
    auto returned = emit_returning_shape(update.target, update.returning, true);
    const auto sets = update_set_fragments(update.assignments, update.rewrites, "");
    std::string sql;
    if (sets.empty()) {
        // Nothing to write: the matching rows, never an empty SET list.
        sql = "SELECT ";
        // A select can't take a RETURNING clause, so the record is built here from the same
        // pointers. `returned.clause` serves the UPDATE branch alone, while the shape serves both.
        if (update.returning.empty()) {
            sql += qa + ".\"id\"";
        } else {
            append_record(sql, returning_slots(update.target, update.returning, update.target.alias), "    ", "");
            sql += " AS result";
        }
        sql += "\nFROM " + target + " AS " + qa;
        append_filter(sql, update.filter);
    } else {
        sql = "UPDATE " + target + " AS " + qa + "\nSET " + joined(sets, ", ") +
              nested_cte_from(update.nested_ctes, value_refs(update.assignments, update.rewrites), "\n");
        append_filter(sql, update.filter);
        if (returned.clause) sql += *returned.clause;
    }
    if (!steps.empty()) sql = "WITH\n" + joined(steps, ",\n") + "\n" + sql;
    return {std::move(sql), std::nullopt, std::move(returned.shape)};
}

}  // namespace

// A rewrite replaces the assignment to its column: with assignments to `a` and `b` and a rewrite
// of `b`, the result sets `a` from the assignment and then `b` from the rewrite. Keeping both
// would name `b` twice, which PostgreSQL refuses. The prefix goes in front of each entry.
std::vector<std::string> update_set_fragments(const std::vector<ir::NamedIrExpr>& assignments,
                                              const std::vector<ir::IrRewrite>& rewrites, std::string_view prefix) {
    std::set<std::string_view> rewritten;
    for (const auto& r : rewrites) rewritten.insert(r.column);
    std::vector<std::string> out;
    auto add = [&](const std::string& column, const ir::IrExpr& value) {
        std::string entry(prefix);
        entry += qi(column);
        entry += " = ";
        append_expr(entry, value);
        out.push_back(std::move(entry));
    };
    for (const auto& [column, value] : assignments) {
        if (!rewritten.contains(column)) add(column, value);
    }
    for (const auto& r : rewrites) add(r.column, r.expr);
    return out;
}

// `sets` must not be empty, since the text after UPDATE SET is taken straight from it. An empty
// `returning` leaves that clause out.
std::string emit_loop_update(const ir::IrUpdate& update, std::string_view target, const std::vector<std::string>& sets,
                             std::string_view loop, std::string_view returning) {
    const std::string qa = qi(update.target.alias);
    const std::string joins =
        nested_cte_join(update.nested_ctes, value_refs(update.assignments, update.rewrites), "\nCROSS JOIN ");
    std::string on;
    if (update.filter) {
        append_expr(on, *update.filter);
    } else {
        // MERGE requires an ON condition, so a missing filter becomes one that matches each object
        // in every iteration. Over a non-empty target, a loop of two rows then ends in the
        // assertion below.
        on = "TRUE";
    }
    // An object two iterations match fails the statement, naming the object,
    // before anything is written: MERGE refuses it too, but names no row.
    const std::string twice = sql_str("object ") + " || " + qa + ".\"id\" || " +
                              sql_str(" of " + std::string(update.target.row_kind.object_type_name()) +
                                      " is updated by more than one iteration of the for loop: nothing was written");
    // The inner query pairs iterations with objects and groups by id. An object matched once has
    // count 1, the CASE gives FALSE, no group is left and NOT EXISTS lets the loop rows through.
    // One matched by two iterations has count 2, and the assertion raises the error. The CASE
    // keeps the assertion from being called for the other groups.
    const std::string rows = "(SELECT * FROM " + std::string(loop) + " WHERE NOT EXISTS (SELECT FROM " +
                             std::string(loop) + joins + "\nJOIN " + std::string(target) + " AS " + qa + " ON " + on +
                             "\nGROUP BY " + qa + ".\"id\" HAVING CASE WHEN count(*) > 1 THEN \"_zorva\".assert(FALSE, " +
                             twice + ") ELSE FALSE END)) AS " + std::string(loop);
    // The joins and the condition are the same text as in the check, so what was counted there is
    // what gets matched here.
    std::string sql = "MERGE INTO " + std::string(target) + " AS " + qa + "\nUSING " + rows + joins + "\nON " + on;
    sql += "\nWHEN MATCHED THEN UPDATE SET " + joined(sets, ", ");
    if (!returning.empty()) sql += "\nRETURNING " + std::string(returning);
    return sql;
}

// The order of the tests matters. An interface update comes first because its form handles link
// changes and queueing per implementor; link changes come before queueing because
// `multi_link_form` also queues. The statement's own steps go ahead of the nested ones, as a step
// in a plain WITH list can read just those before it.
SqlOutput emit_update_stmt(const ir::IrUpdate& update, const std::vector<ir::IrCteDef>& ctes) {
    auto steps = emit_user_cte_parts(ctes);
    append_all(steps, emit_user_cte_parts(update.nested_ctes));
    if (!update.poly_implementors.empty()) return interface_form(update, std::move(steps));
    if (has_link_changes(update)) return multi_link_form(update, std::move(steps));
    if (!update.enqueue_vector.empty() || !update.enqueue_search.empty()) return queue_form(update, std::move(steps));
    return plain_form(update, steps);
}

}  // namespace zorva::sql
