/*
 * Chooses, for a top-level insert, delete or loop, between a change that stands as the final
 * statement and a chain of WITH steps. A change whose rows no later step reads can stand last and
 * return its own result; one with outbox or link rows becomes a named step, the steps after it
 * read that name, and a final select gives the result. For a loop, emit_for_stmt prepares the rows
 * both as inline FROM text and as a step definition, then hands them to the helper for the body's
 * kind.
 */
#include "core/ir/loop_rows.hpp"
#include "core/sql/dml_stmt.hpp"

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/ir/debug.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/context.hpp"
#include "core/sql/for_dml.hpp"
#include "core/sql/for_loop.hpp"
#include "core/sql/grouped_counts.hpp"
#include "core/sql/insert.hpp"
#include "core/sql/joined.hpp"
#include "core/sql/link_write.hpp"
#include "core/sql/nested_steps.hpp"
#include "core/sql/outbox.hpp"
#include "core/sql/path_select.hpp"
#include "core/sql/poly_write.hpp"
#include "core/sql/returning.hpp"
#include "core/sql/shape_pointer.hpp"
#include "core/sql/source_ref.hpp"
#include "core/sql/step_text.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {
namespace {

// The RETURNING clause of a loop's insert as the select over its written rows.
std::string returning_as_select(const std::optional<std::string>& clause) {
    // With nothing to return, the select still gives one row for each written row.
    if (!clause) return "SELECT 1";
    // Swaps the leading keyword: "\nRETURNING x" becomes "SELECT x". The clause must begin with
    // "RETURNING " once its line breaks are dropped, as that many characters are cut unread.
    std::string text = clause->substr(clause->find_first_not_of('\n'));
    return "SELECT " + text.substr(std::string_view("RETURNING ").size());
}

// Joins the loop's rows to the body as a lateral query, in one of three forms: with grouped counts
// joined beside the rows, with the rows as a step of their own when bindings write, or with the
// rows inline in FROM. The caller has already established that the body is a select or a path
// select.
SqlOutput read_body(const ir::IrFor& loop, const std::string& from, const std::string& source,
                    const std::string& definition, const std::vector<ir::IrCteDef>& ctes, const SelectWriter& select) {
    const auto writes = writing_body_ctes(loop.body_ctes);
    if (const auto* read = loop.body->get_if<ir::IrSelect>(); read != nullptr && writes.empty()) {
        // Here the select is replaced by grouped->body, which reads its counts from
        // grouped->joins. Those joins must stand before the lateral query, since a lateral item
        // sees only the FROM items to its left.
        if (auto grouped = grouped_counts(loop, *read, source)) {
            SqlOutput body = select(grouped->body, ctes);
            const auto inner = uncorrelated_body_ctes(reading_body_ctes(loop.body_ctes));
            const std::string text = each_iteration(indented(prefix_body_ctes(std::move(body.sql), inner)), source,
                                                    reads_loop_value(loop.var_name, grouped->body, inner));
            const std::string prefix = ctes.empty() ? std::string() : emit_cte_prefix(ctes);
            return {prefix + "SELECT \"_body\".result\nFROM " + from + grouped->joins + "\nCROSS JOIN LATERAL (\n    " +
                        text + "\n) AS \"_body\"",
                    std::nullopt, std::move(body.shape)};
        }
    }
    SqlOutput body = loop.body->is<ir::IrSelect>() ? select(*loop.body->get_if<ir::IrSelect>(), ctes)
                                                   : emit_path_select(*loop.body->get_if<ir::IrPathSelect>());
    // Only the reading bindings go inside the lateral query. PostgreSQL accepts data-modifying
    // WITH steps at the top level alone, so the writing ones are placed in the outer list below.
    const auto inner = uncorrelated_body_ctes(reading_body_ctes(loop.body_ctes));
    const std::string text = each_iteration(indented(prefix_body_ctes(std::move(body.sql), inner)), source,
                                            reads_loop_value(loop.var_name, *loop.body, inner));
    if (!writes.empty()) {
        // The loop's rows are a step of their own, which the writes run once per row of.
        auto steps = emit_user_cte_parts(ctes);
        // The loop's rows come after the statement's bindings, which they may read, and before the
        // writes, which read them.
        steps.push_back(definition);
        append_all(steps, emit_user_cte_parts(writes));
        return {"WITH " + joined(steps, ",\n") + "\nSELECT \"_body\".result\nFROM " + qi(source) +
                    "\nCROSS JOIN LATERAL (\n    " + text + "\n) AS \"_body\"",
                std::nullopt, std::move(body.shape)};
    }
    const std::string prefix = ctes.empty() ? std::string() : emit_cte_prefix(ctes);
    return {prefix + "SELECT \"_body\".result\nFROM " + from + "\nCROSS JOIN LATERAL (\n    " + text +
                "\n) AS \"_body\"",
            std::nullopt, std::move(body.shape)};
}

// Writes the loop as one INSERT ... SELECT over the step holding its rows. If outbox rows, links
// or per-row values are involved, the insert becomes a step and a select over that step ends the
// statement.
SqlOutput insert_body(const ir::IrFor& loop, const ir::IrInsert& insert, const std::string& source,
                      const std::string& definition, const std::vector<ir::IrCteDef>& ctes) {
    const auto cols = loop_insert_columns(insert);
    auto steps = emit_user_cte_parts(ctes);
    steps.push_back(definition);
    // The loop's body bindings precede the insert's nested ones, so that the nested ones can read
    // them.
    append_all(steps, emit_user_cte_parts(loop.body_ctes));
    append_all(steps, emit_user_cte_parts(insert.nested_ctes));
    const auto correlated = correlated_append_indices(insert.multi_link_appends, {&loop.body_ctes, &insert.nested_ctes});
    std::string sql = "INSERT INTO " + target_ref(insert.target) + " (" + joined(cols.columns, ", ") + ")\nSELECT " +
                      joined(cols.values, ", ") + " FROM " + qi(source) +
                      nested_cte_join(insert.nested_ctes, cols.exprs);
    // The guard and the conflict-key pass work on the select while it is still the end of the
    // text. The ON CONFLICT clause must follow the whole select, so it is appended after both.
    append_insert_guard(sql, insert);
    propose_each_conflict_key_once(sql, insert, cols.columns);
    if (insert.unless_conflict) emit_conflict(sql, *insert.unless_conflict);
    auto returned = emit_returning_shape(insert.target, insert.returning, false);
    // Links or a conflict's update that read the loop's value read it from a rows
    // step, which keeps each row's own.
    const bool per_row = !correlated.empty() || reads_loop_value(insert, source);
    // Nothing else reads the inserted rows, so the insert itself closes the statement and its
    // RETURNING clause gives the result directly.
    if (!per_row && insert.enqueue_vector.empty() && insert.enqueue_search.empty() &&
        insert.multi_link_appends.empty()) {
        return {"WITH " + joined(steps, ",\n") + "\n" + sql + returned.clause.value_or(""), std::nullopt,
                std::move(returned.shape)};
    }
    // The statement is the one loop of its own rows.
    const std::string own = ir::loop_rows_name("dml");
    // Both names extend the one loop name: the ids step holds the inserted rows, the rows step the
    // values proposed for them.
    const std::string ids = own + "__ids";
    const std::string rows = own + "__rows";
    // Without per-row reads the insert built above serves as the step and returns whole rows for
    // the final select. With them, the rows step is written first, because the insert that
    // replaces this one selects from it.
    if (!per_row) {
        steps.push_back(step(ids, sql + "\nRETURNING *"));
    } else {
        steps.push_back(emit_iteration_rows_cte(insert, rows, source, qi(source) + ".\"v\""));
        steps.push_back(emit_insert_from_rows_cte(insert, ids, rows));
    }
    // Link and outbox steps read the ids step, so they follow it; the search steps are numbered on
    // from the count of vector steps.
    append_all(steps, loop_append_steps(insert, correlated, ids, rows, own, source));
    append_all(steps, enqueue_ctes(insert.enqueue_vector, ids));
    append_all(steps, enqueue_search_ctes(insert.enqueue_search, ids, insert.enqueue_vector.size()));
    return {"WITH " + joined(steps, ",\n") + "\n" + returning_as_select(returned.clause) + "\nFROM " + qi(ids),
            std::nullopt, std::move(returned.shape)};
}

// A loop whose body is a loop with an insert body: the chain a `with` binding of
// it gets, named as the rows of a loop "dml", read by the final select.
SqlOutput nested_loop_body(const ir::IrFor& loop, const std::vector<ir::IrCteDef>& ctes) {
    const std::string chain = ir::loop_rows_name("dml");
    auto steps = emit_user_cte_parts(ctes);
    append_all(steps, emit_for_dml_ctes_within(loop, chain, std::nullopt));
    // Relies on both levels of the body: a loop directly inside, and an insert inside that. The
    // inner insert decides the returned columns, because its rows are the ones the chain ends
    // with.
    const auto& insert = *loop.body->get_if<ir::IrFor>()->body->get_if<ir::IrInsert>();
    auto returned = emit_returning_shape(insert.target, insert.returning, false);
    return {"WITH " + joined(steps, ",\n") + "\n" + returning_as_select(returned.clause) + "\nFROM " + qi(chain),
            std::nullopt, std::move(returned.shape)};
}

}  // namespace

// A bare INSERT when nothing hangs on the row; otherwise the row is written by a step "_w", which
// the outbox steps and the final select read.
SqlOutput emit_insert_stmt(const ir::IrInsert& insert) {
    if (insert.enqueue_vector.empty() && insert.enqueue_search.empty() && insert.multi_link_appends.empty() &&
        insert.nested_ctes.empty()) {
        std::string sql = emit_insert_row_sql(insert);
        if (insert.unless_conflict) emit_conflict(sql, *insert.unless_conflict);
        auto returned = emit_returning_shape(insert.target, insert.returning, false);
        if (returned.clause) sql += *returned.clause;
        return {std::move(sql), std::nullopt, std::move(returned.shape)};
    }
    std::vector<std::string> steps;
    // With links to append, the helper supplies the whole list up to and including "_w", so the
    // nested bindings are not pushed again here.
    if (!insert.multi_link_appends.empty()) {
        steps = emit_insert_multilink_ctes(insert, "_w");
    } else {
        steps = emit_user_cte_parts(insert.nested_ctes);
        std::string row = emit_insert_row_sql(insert);
        if (insert.unless_conflict) emit_conflict(row, *insert.unless_conflict);
        // The final select reads the returned pointers from this step: it hands on
        // whole rows when there are any to read.
        row += insert.returning.empty() ? "\nRETURNING \"id\"" : "\nRETURNING *";
        steps.push_back(step("_w", row));
    }
    append_all(steps, enqueue_ctes(insert.enqueue_vector, "_w"));
    // The offset keeps the numbers of the search steps clear of those the vector steps used.
    append_all(steps, enqueue_search_ctes(insert.enqueue_search, "_w", insert.enqueue_vector.size()));
    auto final_select = shape_select_from_cte(insert.target, insert.returning, "_w");
    return {"WITH\n" + joined(steps, ",\n") + "\n" + final_select.sql.value_or("SELECT * FROM \"_w\""), std::nullopt,
            std::move(final_select.shape)};
}

// Takes one of three forms: a DELETE for each implementor of an interface, a DELETE step with
// search outbox steps behind it, or a bare DELETE.
SqlOutput emit_delete_stmt(const ir::IrDelete& del) {
    const std::string qa = qi(del.target.alias);
    if (!del.poly_implementors.empty()) {
        std::vector<std::string> steps;
        std::vector<std::string> selects;
        for (std::size_t i = 0; i < del.poly_implementors.size(); ++i) {
            const auto& implementor = del.poly_implementors[i];
            // While this scope lives, append_expr writes the alias's "__type__" column as the
            // implementor's name. The filter is therefore rendered inside the loop, once for each
            // implementor, and not shared between them.
            const context::ConcreteTypeScope concrete(del.target.alias, implementor.type_name);
            const std::string d = "_d" + std::to_string(i);
            std::string body = "DELETE FROM " + qn(implementor.table.module, implementor.table.name) + " AS " + qa;
            append_filter(body, del.filter);
            body += "\nRETURNING " + qa + ".\"id\"";
            steps.push_back(step(d, body));
            // Reads the ids this implementor's step returned, so it has to follow that step.
            append_all(steps, poly_enqueue_search_ctes(del.enqueue_search, implementor, d));
            selects.push_back(poly_row_arm(implementor, d, i));
        }
        // UNION ALL simply strings the arms together without looking for duplicates. The result
        // shape is taken from the target, as the arms share it.
        return {"WITH\n" + joined(steps, ",\n") + "\n" + joined(selects, "\nUNION ALL\n"), std::nullopt,
                emit_returning_shape(del.target, del.returning, true).shape};
    }
    // The outbox steps need the deleted rows, and after the DELETE only its RETURNING clause can
    // supply them. Whole rows are returned if the final select has pointers to read, the id alone
    // if not.
    if (!del.enqueue_search.empty()) {
        std::string body = "    DELETE FROM " + target_ref(del.target) + " AS " + qa;
        append_filter(body, del.filter);
        body += del.returning.empty() ? "\n    RETURNING \"id\"" : "\n    RETURNING *";
        std::vector<std::string> steps{step("_del", body)};
        append_all(steps, enqueue_search_ctes(del.enqueue_search, "_del", 0));
        auto final_select = shape_select_from_cte(del.target, del.returning, "_del");
        return {"WITH\n" + joined(steps, ",\n") + "\n" + final_select.sql.value_or("SELECT * FROM \"_del\""),
                std::nullopt, std::move(final_select.shape)};
    }
    std::string sql = "DELETE FROM " + target_ref(del.target) + " AS " + qa;
    append_filter(sql, del.filter);
    auto returned = emit_returning_shape(del.target, del.returning, true);
    if (returned.clause) sql += *returned.clause;
    return {std::move(sql), std::nullopt, std::move(returned.shape)};
}

SqlOutput emit_for_stmt(const ir::IrFor& loop, const std::vector<ir::IrCteDef>& ctes, const SelectWriter& select) {
    // SQL has no VALUES list without rows, so an empty literal list becomes a select that keeps
    // its column and gives no row.
    if (is_empty_values(loop.iterator)) return {"SELECT NULL AS result WHERE FALSE", std::nullopt, ShapeNode::Scalar{"", 0}};
    const std::string source = ir::loop_rows_name(loop.var_name);
    // Two forms of the same rows: `from` goes straight into a FROM clause, `definition` is a WITH
    // step named `source` for bodies whose other steps must read the rows by name.
    auto [from, definition] = emit_for_source(loop, source);
    const auto& body = *loop.body;
    if (body.is<ir::IrSelect>() || body.is<ir::IrPathSelect>()) {
        return read_body(loop, from, source, definition, ctes, select);
    }
    if (const auto* insert = body.get_if<ir::IrInsert>()) return insert_body(loop, *insert, source, definition, ctes);
    if (const auto* update = body.get_if<ir::IrUpdate>()) {
        return emit_for_update(*update, source, definition, ctes, loop.body_ctes);
    }
    if (body.is<ir::IrFor>()) return nested_loop_body(loop, ctes);
    error::unreachable("for-loop body should have been rejected at compile time: " + ir::debug_text(body));
}

}  // namespace zorva::sql
