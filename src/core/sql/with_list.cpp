/*
 * Turns CTE definitions and schema globals into the texts of WITH steps and places them ahead of a
 * statement. Each definition is first offered to the data-modifying forms, which may expand into
 * several steps; what they leave becomes one general step under the definition's name, followed by
 * its enqueue steps. Order matters throughout, since a step of a plain WITH list can read only the
 * names before it. A step correlated to a loop runs against that loop's rows, and in the general
 * form carries the loop value in an "_outer__" column. The finished list is merged into a leading
 * WITH or written as a new one.
 */
#include "core/ir/loop_rows.hpp"
#include "core/sql/with_list.hpp"

#include "common/sql_quote.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/for_dml.hpp"
#include "core/sql/for_loop.hpp"
#include "core/sql/insert.hpp"
#include "core/sql/joined.hpp"
#include "core/sql/link_write.hpp"
#include "core/sql/nested_steps.hpp"
#include "core/sql/outbox.hpp"
#include "core/sql/poly_write.hpp"
#include "core/sql/source_ref.hpp"
#include "core/sql/step_text.hpp"
#include "core/sql/update.hpp"

namespace zorva::sql {
namespace {

// An update or a delete run once per row of the loop step `loop`: PostgreSQL
// takes no data-modifying statement in a lateral sub-query, so the loop's rows
// join the statement, which returns each row it wrote with the value of the loop
// row it was written for. None for a statement of another form.
std::optional<std::string> correlated_write(const ir::IrStmt& stmt, const std::string& loop,
                                            const std::string& outer) {
    // Interface targets and updates with link changes need several steps, so append_dml_steps
    // expands them before general_step is reached; only a form that fits in one statement is
    // written here.
    if (const auto* update = stmt.get_if<ir::IrUpdate>();
        update != nullptr && update->poly_implementors.empty() && !has_link_changes(*update)) {
        const std::string qa = qi(update->target.alias);
        const auto sets = update_set_fragments(update->assignments, update->rewrites, "");
        // With nothing to set there is no SET list to write, so the matching rows are only read,
        // in the shape the write would return: the target's columns, then the loop value under
        // `outer`.
        if (sets.empty()) {
            std::string sql = "SELECT " + qa + ".*, " + loop + ".\"v\" AS " + outer + " FROM " +
                              target_ref(update->target) + " AS " + qa + ", " + loop;
            append_filter(sql, update->filter);
            return sql;
        }
        return emit_loop_update(*update, target_ref(update->target), sets, loop,
                                qa + ".*, " + loop + ".\"v\" AS " + outer);
    }
    if (const auto* del = stmt.get_if<ir::IrDelete>(); del != nullptr && del->poly_implementors.empty()) {
        const std::string qa = qi(del->target.alias);
        // PostgreSQL deletes a row once even when several loop rows match it, so such a row is
        // returned with just one of their values.
        std::string sql = "DELETE FROM " + target_ref(del->target) + " AS " + qa + "\nUSING " + loop;
        append_filter(sql, del->filter);
        return sql + "\nRETURNING " + qa + ".*, " + loop + ".\"v\" AS " + outer;
    }
    return std::nullopt;
}

// A step evaluated once per row of the loop step it is correlated to, each row
// carrying that loop row's value in "_outer__{name}".
std::string general_step(const ir::IrCteDef& cte) {
    const std::string name = qi(cte.name);
    if (cte.correlated_to) {
        // Both names go in already quoted, because correlated_write pastes them into its text as
        // they are. The prefix is joined before quoting, so a step x gets the single identifier
        // "_outer__x".
        if (auto write = correlated_write(cte.stmt, qi(*cte.correlated_to), qi("_outer__" + cte.name))) {
            return name + " AS (\n" + *write + "\n)";
        }
    }
    const std::string body = emit_dml_as_cte_source(cte.stmt);
    if (!cte.correlated_to) return name + " AS (\n" + body + "\n)";
    const std::string loop = qi(*cte.correlated_to);
    // LATERAL lets the body refer to the current loop row. The cross join drops a loop row for
    // which the body returns nothing, so the step holds no placeholder row for it.
    return name + " AS (\nSELECT " + loop + ".\"v\" AS " + qi("_outer__" + cte.name) + ", \"_row\".*\nFROM " + loop +
           "\nCROSS JOIN LATERAL (\n" + body + "\n) AS \"_row\"\n)";
}

// A data-modifying statement's steps under the binding's name; false for the
// kinds that take the general step.
bool append_dml_steps(std::vector<std::string>& steps, const ir::IrCteDef& cte) {
    // False does not mean that nothing was appended: a plain insert or update has by then pushed
    // its nested steps, which the general step after them may read. After true, append_parts adds
    // nothing more for the definition, so the enqueue steps a form needs must already be in the
    // list.
    const auto& stmt = cte.stmt;
    if (const auto* insert = stmt.get_if<ir::IrInsert>()) {
        if (cte.correlated_to) {
            // Once per row of the loop step: the rows step carries each row's
            // iteration value, which the links of the row read.
            append_all(steps, emit_user_cte_parts(insert->nested_ctes));
            // For a step x the helper steps are x__rows and x__ids. The rows come first, the
            // insert reads them, the link appends are given both, and the last step takes the
            // definition's own name for later readers.
            const std::string rows = cte.name + "__rows";
            const std::string ids = cte.name + "__ids";
            steps.push_back(emit_iteration_rows_cte(*insert, rows, *cte.correlated_to, qi(*cte.correlated_to) + ".\"v\""));
            steps.push_back(emit_insert_from_rows_cte(*insert, ids, rows));
            const auto correlated = correlated_append_indices(insert->multi_link_appends, {&insert->nested_ctes});
            append_all(steps, loop_append_steps(*insert, correlated, ids, rows, cte.name, *cte.correlated_to));
            steps.push_back(correlated_binding_step(cte.name, ids, rows, insert->unless_conflict));
        } else if (!insert->multi_link_appends.empty()) {
            append_all(steps, emit_insert_multilink_ctes(*insert, cte.name));
        } else {
            append_all(steps, emit_user_cte_parts(insert->nested_ctes));
            // Returns before the enqueue steps below, because append_parts adds them after the
            // general step; pushing them here too would write them twice.
            return false;
        }
        append_all(steps, binding_enqueue_ctes(stmt, cte.name));
        return true;
    }
    if (const auto* update = stmt.get_if<ir::IrUpdate>()) {
        // The multi-link writers receive the whole update, so its nested steps are pushed here
        // only for the other forms.
        if (!has_link_changes(*update)) append_all(steps, emit_user_cte_parts(update->nested_ctes));
        if (!update->poly_implementors.empty()) {
            append_all(steps, has_link_changes(*update) ? emit_poly_update_multilink_ctes(*update, cte.name)
                                                        : emit_poly_update_dml_ctes(*update, cte.name, cte.correlated_to));
            return true;
        }
        if (!has_link_changes(*update)) return false;
        append_all(steps, emit_update_multilink_cte_parts(*update, cte.name, true, cte.correlated_to));
        append_all(steps, binding_enqueue_ctes(stmt, cte.name));
        return true;
    }
    if (const auto* del = stmt.get_if<ir::IrDelete>()) {
        if (del->poly_implementors.empty()) return false;
        append_all(steps, emit_poly_delete_dml_ctes(*del, cte.name, cte.correlated_to));
        return true;
    }
    if (const auto* loop = stmt.get_if<ir::IrFor>()) {
        const auto& body = *loop->body;
        const auto writes = writing_body_ctes(loop->body_ctes);
        // A reading loop that misses one of these conditions reaches the `return false` below and
        // is written as a general step.
        if ((body.is<ir::IrSelect>() || body.is<ir::IrPathSelect>()) && !writes.empty() && !cte.correlated_to &&
            !is_empty_values(loop->iterator)) {
            // A read loop whose body's steps write: the loop's rows and those steps
            // at this level, the reads once per loop row.
            const std::string source = ir::loop_rows_name(loop->var_name);
            // Only the second part of the result, the step's text, is used. It goes in first
            // because the writing steps and the final read both refer to the loop rows by this
            // name.
            steps.push_back(emit_for_source(*loop, source).second);
            append_all(steps, emit_user_cte_parts(writes));
            // The lateral sub-query below already stands on one loop row. If these steps kept
            // their correlation, each would join the loop's rows again and return the rows of all
            // iterations.
            const auto inner = uncorrelated_body_ctes(reading_body_ctes(loop->body_ctes));
            const std::string read = each_iteration(prefix_body_ctes(emit_dml_as_cte_source(body), inner), source,
                                                    reads_loop_value(loop->var_name, body, inner));
            steps.push_back(step(cte.name, "    SELECT \"_body\".*\n    FROM " + qi(source) +
                                               "\n    CROSS JOIN LATERAL (\n    " + indented(read) + "\n    ) AS \"_body\""));
            return true;
        }
        // A loop over a delete also leaves here and becomes a general step.
        if (!body.is<ir::IrInsert>() && !body.is<ir::IrUpdate>() && !body.is<ir::IrFor>()) return false;
        append_all(steps, emit_for_dml_ctes_within(*loop, cte.name, cte.correlated_to));
        return true;
    }
    return false;
}

// Keeps the order of the definitions, so that a later one can read an earlier one. The enqueue
// steps follow the step whose name they are given.
void append_parts(std::vector<std::string>& steps, const std::vector<ir::IrCteDef>& ctes) {
    for (const auto& cte : ctes) {
        if (append_dml_steps(steps, cte)) continue;
        steps.push_back(general_step(cte));
        append_all(steps, binding_enqueue_ctes(cte.stmt, cte.name));
    }
}

}  // namespace

// Also called by append_dml_steps for nested definitions, so the innermost steps come out first:
// an insert a with a nested b gives b, then a. The reserved size is only a lower bound, since one
// definition can yield several steps.
std::vector<std::string> emit_user_cte_parts(const std::vector<ir::IrCteDef>& ctes) {
    std::vector<std::string> steps;
    steps.reserve(ctes.size());
    append_parts(steps, ctes);
    return steps;
}

std::string emit_cte_prefix(const std::vector<ir::IrCteDef>& ctes) {
    return "WITH\n" + joined(emit_user_cte_parts(ctes), ",\n") + "\n";
}

std::optional<std::string> merge_into_existing_with(const std::string& sql, const std::vector<std::string>& steps) {
    // The character after WITH must be a space or a line break, so a longer word that starts with
    // the same letters is not taken for a WITH list.
    if (sql.size() < 5 || steps.empty() || !sql.starts_with("WITH") || (sql[4] != '\n' && sql[4] != ' ')) {
        return std::nullopt;
    }
    std::string out = "WITH ";
    out += joined(steps, ",\n     ");
    out += ",\n     ";
    // Copies from index 5, past "WITH" and the one character after it. A step S merged into "WITH
    // A AS (…) SELECT …" gives "WITH S,", a line break, then "A AS (…) SELECT …".
    out.append(sql, 5);
    return out;
}

std::vector<std::string> emit_global_cte_parts(const std::vector<ir::IrGlobalCte>& global_ctes) {
    std::vector<std::string> steps;
    steps.reserve(global_ctes.size());
    for (const auto& g : global_ctes) {
        if (const auto* param = g.get_if<ir::IrGlobalCte::Param>()) {
            // Parameter indexes count from 0 and PostgreSQL's placeholders from 1, so index 0 is
            // written as $1.
            steps.push_back(qi(param->name) + " AS (SELECT $" + std::to_string(param->param_index + 1) + "::" +
                            param->pg_type + " AS \"value\")");
        } else {
            // An entry that is no Param is taken to hold the boxed computed global and is
            // dereferenced at once, so a further kind needs its own branch before this one.
            const auto& computed = **g.get_if<ir::Box<ir::IrComputedGlobalCte>>();
            // The global's own definitions go inside the step's parentheses, which keeps their
            // names out of the outer list.
            steps.push_back(qi(computed.name) + " AS (\n" +
                            prefix_body_ctes(emit_for_global_cte(computed.stmt), computed.ctes) + "\n)");
        }
    }
    return steps;
}

std::string with_cte_defs(std::string sql, const std::vector<ir::IrCteDef>& ctes) {
    // `ctes` must not be empty, or the text would start with a WITH that has no step;
    // prefix_body_ctes accepts an empty list.
    auto steps = emit_user_cte_parts(ctes);
    if (auto merged = merge_into_existing_with(sql, steps)) return std::move(*merged);
    return "WITH\n" + joined(steps, ",\n") + "\n" + sql;
}

std::string with_global_ctes(std::string sql, const std::vector<ir::IrGlobalCte>& global_ctes) {
    // Merging puts the new steps at the front, so globals added after with_cte_defs stand before
    // the definitions that read them.
    auto steps = emit_global_cte_parts(global_ctes);
    if (auto merged = merge_into_existing_with(sql, steps)) return std::move(*merged);
    return "WITH " + joined(steps, ",\n     ") + "\n" + sql;
}

std::string prefix_body_ctes(std::string body, const std::vector<ir::IrCteDef>& ctes) {
    if (ctes.empty()) return body;
    return with_cte_defs(std::move(body), ctes);
}

namespace {

// Looks through nested loops to the innermost body. Steps nested inside a reading statement are
// not examined.
bool writes(const ir::IrStmt& stmt) {
    if (const auto* loop = stmt.get_if<ir::IrFor>()) return writes(*loop->body);
    return stmt.is<ir::IrInsert>() || stmt.is<ir::IrUpdate>() || stmt.is<ir::IrDelete>();
}

}  // namespace

// Tests with `writes`, as reading_body_ctes does in reverse, so each definition lands in exactly
// one of the two lists and both keep the original order.
std::vector<ir::IrCteDef> writing_body_ctes(const std::vector<ir::IrCteDef>& ctes) {
    std::vector<ir::IrCteDef> out;
    for (const auto& cte : ctes) {
        if (writes(cte.stmt)) out.push_back(cte);
    }
    return out;
}

std::vector<ir::IrCteDef> reading_body_ctes(const std::vector<ir::IrCteDef>& ctes) {
    std::vector<ir::IrCteDef> out;
    for (const auto& cte : ctes) {
        if (!writes(cte.stmt)) out.push_back(cte);
    }
    return out;
}

bool within_each_iteration(const ir::IrFor& loop, const ir::IrCteDef& cte) {
    return (loop.body->is<ir::IrSelect>() || loop.body->is<ir::IrPathSelect>()) && !writes(cte.stmt);
}

std::vector<ir::IrCteDef> uncorrelated_body_ctes(const std::vector<ir::IrCteDef>& ctes) {
    std::vector<ir::IrCteDef> out;
    out.reserve(ctes.size());
    // The last value is the correlation, which is cleared; the fields before it are carried over
    // by position.
    for (const auto& cte : ctes) out.push_back(ir::IrCteDef{cte.name, cte.stmt, cte.row_kind, std::nullopt});
    return out;
}

}  // namespace zorva::sql
