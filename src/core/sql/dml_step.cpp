/*
 * Writes the text that stands inside the parentheses of a WITH step, indented by four spaces, for
 * an insert, update, delete or loop. The three row changes build their clauses in the order
 * PostgreSQL's grammar fixes, appending to one string, and end by returning whole rows. The loop
 * wraps the text of its body in a lateral join, so that the body is evaluated once for each row of
 * the iterator.
 */
#include "core/ir/loop_rows.hpp"
#include "core/sql/dml_step.hpp"

#include "common/sql_quote.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/for_loop.hpp"
#include "core/sql/insert.hpp"
#include "core/sql/joined.hpp"
#include "core/sql/nested_steps.hpp"
#include "core/sql/source_ref.hpp"
#include "core/sql/step_text.hpp"
#include "core/sql/update.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {
std::string insert_step_body(const ir::IrInsert& insert) {
    std::string sql;
    if (!insert.nested_ctes.empty() || insert.guard) {
        sql = "    " + emit_insert_row_sql(insert);
    } else {
        const auto cols = insert_columns(insert.assignments, insert.rewrites);
        // An INSERT cannot have an empty column list, so a row without assigned columns needs the
        // DEFAULT VALUES form.
        if (cols.columns.empty()) {
            sql = "    INSERT INTO " + target_ref(insert.target) + " DEFAULT VALUES";
        } else {
            std::vector<std::string> names;
            std::vector<std::string> values;
            for (const auto& c : cols.columns) names.push_back("    " + c);
            for (auto& v : value_texts(cols)) values.push_back("    " + v);
            sql = "    INSERT INTO " + target_ref(insert.target) + " (\n" + joined(names, ",\n") + "\n    ) VALUES (\n" +
                  joined(values, ",\n") + "\n    )";
        }
    }
    // The conflict clause has to stand after the row's values and before RETURNING.
    if (insert.unless_conflict) emit_conflict(sql, *insert.unless_conflict);
    return sql + "\n    RETURNING *";
}

std::string update_step_body(const ir::IrUpdate& update) {
    const std::string qa = qi(update.target.alias);
    const auto sets = update_set_fragments(update.assignments, update.rewrites, "    ");
    std::string sql;
    if (sets.empty()) {
        // Nothing to write: the matching rows, never an empty SET list.
        sql = "    SELECT " + qa + ".* FROM " + target_ref(update.target) + " AS " + qa;
        append_filter(sql, update.filter);
        return sql;
    }
    sql = "    UPDATE " + target_ref(update.target) + " AS " + qa + "\n    SET\n" + joined(sets, ",\n") +
          nested_cte_from(update.nested_ctes, value_refs(update.assignments, update.rewrites), "\n    ");
    append_filter(sql, update.filter);
    // Qualified by the alias: with a FROM list from nested_cte_from, a bare * would return the
    // joined steps' columns too.
    return sql + "\n    RETURNING " + qa + ".*";
}

std::string delete_step_body(const ir::IrDelete& del) {
    std::string sql = "    DELETE FROM " + target_ref(del.target) + " AS " + qi(del.target.alias);
    append_filter(sql, del.filter);
    return sql + "\n    RETURNING *";
}

std::string for_step_body(const ir::IrFor& loop) {
    if (is_empty_values(loop.iterator)) return "    SELECT NULL AS \"id\" WHERE FALSE";
    const std::string source = ir::loop_rows_name(loop.var_name);
    const std::string from = emit_for_iterator(loop.iterator, source).first;
    // Bindings that do not depend on the loop's value go in front of the body, inside the lateral
    // query. They are also passed to reads_loop_value, so that the test covers the same text that
    // each_iteration wraps.
    const auto inner = uncorrelated_body_ctes(loop.body_ctes);
    const std::string body = each_iteration(prefix_body_ctes(emit_dml_as_cte_source(*loop.body), inner), source,
                                            reads_loop_value(loop.var_name, *loop.body, inner));
    return "    SELECT \"_body\".*\n    FROM " + indented(from) + "\n    CROSS JOIN LATERAL (\n    " + indented(body) +
           "\n    ) AS \"_body\"";
}

}  // namespace zorva::sql
