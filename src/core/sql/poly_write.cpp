/*
 * Splits a write over an interface into one step per implementor's table, followed by a step under
 * the statement's own name that gathers their rows with UNION ALL. Each implementor's outbox steps
 * come right after its own step and read its rows. Rows pass between steps through RETURNING,
 * since in PostgreSQL the steps of one WITH share a snapshot and do not see each other's changes
 * in the tables. concrete_poly_update takes another route and yields an update of one
 * implementor's table alone.
 */
#include "core/sql/poly_write.hpp"

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/context.hpp"
#include "core/sql/joined.hpp"
#include "core/sql/nested_steps.hpp"
#include "core/sql/outbox.hpp"
#include "core/sql/step_text.hpp"
#include "core/sql/update.hpp"

namespace zorva::sql {
namespace {

std::string columns_of(const std::vector<std::string>& poly_columns) {
    std::vector<std::string> quoted;
    for (const auto& c : poly_columns) quoted.push_back(qi(c));
    return joined(quoted, ", ");
}

std::string union_arm(const ir::IrPolyImplementor& implementor, const std::string& cols, const std::string& sub) {
    return "SELECT " + sql_str(implementor.type_name) + "::text AS \"__type__\", " + cols + " FROM " + qi(sub);
}

// `alias` comes in quoted, unlike the column names. Needed wherever another row source is in
// scope, as a bare column name found in both would be ambiguous.
std::string qualified_columns(const std::vector<std::string>& poly_columns, const std::string& alias) {
    std::vector<std::string> quoted;
    for (const auto& c : poly_columns) quoted.push_back(alias + "." + qi(c));
    return joined(quoted, ", ");
}

// The loop's value under the name correlated steps show it in, after the columns.
std::string outer_column(const std::optional<std::string>& loop, std::string_view name) {
    // For loop l and name s this gives , "l"."v" AS "_outer__s", comma included, so that without a
    // loop nothing is added.
    if (!loop) return {};
    return ", " + qi(*loop) + ".\"v\" AS " + qi("_outer__" + std::string(name));
}

// Must build the same name as outer_column, since the union reads that column from the
// implementor's step.
std::string outer_name(const std::optional<std::string>& loop, std::string_view name) {
    return loop ? ", " + qi("_outer__" + std::string(name)) : std::string();
}

}  // namespace

// Returns the steps in the order they must stand in the WITH list: for name s, s__d0 and its
// search steps, then s__d1 and its own, and s last. There must be at least one implementor, or the
// last step would have an empty body.
std::vector<std::string> emit_poly_delete_dml_ctes(const ir::IrDelete& del, std::string_view name,
                                                   const std::optional<std::string>& loop) {
    const std::string qa = qi(del.target.alias);
    const std::string cols = columns_of(del.poly_columns);
    std::vector<std::string> steps;
    std::vector<std::string> arms;
    for (std::size_t i = 0; i < del.poly_implementors.size(); ++i) {
        const auto& implementor = del.poly_implementors[i];
        const context::ConcreteTypeScope concrete(del.target.alias, implementor.type_name);
        const std::string sub = std::string(name) + "__d" + std::to_string(i);
        std::string body = "DELETE FROM " + qn(implementor.table.module, implementor.table.name) + " AS " + qa;
        // USING puts the loop's row in scope for the filter and for RETURNING; a row matched by
        // several loop rows is still deleted, and returned, once.
        if (loop) body += "\nUSING " + qi(*loop);
        append_filter(body, del.filter);
        body += "\nRETURNING " + (loop ? qualified_columns(del.poly_columns, qa) : cols) + outer_column(loop, name);
        steps.push_back(step(sub, body));
        append_all(steps, poly_enqueue_search_ctes(del.enqueue_search, implementor, sub));
        // Each arm lists the same columns in the same order, which UNION ALL relies on as it pairs
        // them by position.
        arms.push_back(union_arm(implementor, cols + outer_name(loop, name), sub));
    }
    steps.push_back(step(name, joined(arms, "\nUNION ALL\n")));
    return steps;
}

// Works as the delete does, with steps named s__u0, s__u1 and so on, but picks one of three bodies
// per implementor: a plain SELECT, a loop update, or an UPDATE with the nested steps joined in.
std::vector<std::string> emit_poly_update_dml_ctes(const ir::IrUpdate& update, std::string_view name,
                                                   const std::optional<std::string>& loop) {
    const std::string qa = qi(update.target.alias);
    const std::string cols = columns_of(update.poly_columns);
    // The nested steps the values read join as in every other update, the loop's
    // rows first.
    const std::string from = nested_cte_from(update.nested_ctes, value_refs(update.assignments, update.rewrites), "\n");
    std::vector<std::string> steps;
    std::vector<std::string> arms;
    for (std::size_t i = 0; i < update.poly_implementors.size(); ++i) {
        const auto& implementor = update.poly_implementors[i];
        const context::ConcreteTypeScope concrete(update.target.alias, implementor.type_name);
        const auto fragments = update_set_fragments(update.assignments, update.rewrites, "");
        const std::string sub = std::string(name) + "__u" + std::to_string(i);
        const std::string table = qn(implementor.table.module, implementor.table.name);
        std::string body;
        if (fragments.empty()) {
            // Nothing to write: the matching rows, never an empty SET list.
            body = "SELECT " + (loop ? qualified_columns(update.poly_columns, qa) : cols) + outer_column(loop, name) +
                   " FROM " + table +
                   " AS " + qa + (loop ? ", " + qi(*loop) : std::string());
            // Even with nothing set, the matching rows go on to the outbox steps and the union
            // below.
            append_filter(body, update.filter);
        } else if (loop) {
            // Once per loop row, each implementor's rows matched by one iteration at most.
            body = emit_loop_update(update, table, fragments, qi(*loop),
                                    qualified_columns(update.poly_columns, qa) + outer_column(loop, name));
        } else {
            body = "UPDATE " + table + " AS " + qa + "\nSET " + joined(fragments, ", ") + from;
            append_filter(body, update.filter);
            // The row's own columns: a nested step joined in has columns of the same names.
            body += "\nRETURNING " + (from.empty() ? cols : qualified_columns(update.poly_columns, qa));
        }
        steps.push_back(step(sub, body));
        append_all(steps, poly_enqueue_vector_ctes(update.enqueue_vector, implementor, sub));
        append_all(steps, poly_enqueue_search_ctes(update.enqueue_search, implementor, sub));
        arms.push_back(union_arm(implementor, cols + outer_name(loop, name), sub));
    }
    steps.push_back(step(name, joined(arms, "\nUNION ALL\n")));
    return steps;
}

// `position` keeps the row aliases of the arms apart: 2 gives "_r2". The record holds the type's
// name and the id, in that order.
std::string poly_row_arm(const ir::IrPolyImplementor& implementor, std::string_view step, std::size_t position) {
    const std::string r = qi("_r" + std::to_string(position));
    return "SELECT ROW(" + sql_str(implementor.type_name) + "::text, " + r + ".\"id\") AS result FROM " + qi(step) +
           " AS " + r;
}

// Works on a copy, so `update` stays as it was. With the implementor list empty and the target
// pointing at one table, the result reads as an update of a plain type.
ir::IrUpdate concrete_poly_update(const ir::IrUpdate& update, const ir::IrPolyImplementor& implementor) {
    ir::IrUpdate out = update;
    out.poly_implementors.clear();
    out.target.from = implementor.table;
    out.target.row_kind = ir::RowKind::objects_of(implementor.type_name);
    out.target.poly.reset();
    // Read from `update`, as the target of `out` already names the implementor's table.
    const auto* own = update.target.table();
    if (own == nullptr) error::unreachable("a write over an interface's implementors writes their tables");
    // The dot is part of the prefix so that only whole names match: with Item turned into Book,
    // Item.tags becomes Book.tags while ItemGroup.tags keeps its name and module.
    const std::string old_prefix = own->name + ".";
    const std::string new_prefix = implementor.table.name + ".";
    auto rename = [&](std::string& junction, std::string& module) {
        if (!junction.starts_with(old_prefix)) return;
        junction = new_prefix + junction.substr(old_prefix.size());
        module = implementor.table.module;
    };
    for (auto& c : out.multi_link_clears) rename(c.junction_table, c.module);
    for (auto* list : {&out.multi_link_replaces, &out.multi_link_appends, &out.multi_link_removals}) {
        for (auto& m : *list) rename(m.junction_table, m.module);
    }
    return out;
}

}  // namespace zorva::sql
