/*
 * Turns the iterator of a for loop into a named set of rows with the loop value in "v", so one SQL
 * statement does the work of all iterations. The rows come back in two spellings of one query, a
 * FROM item and a WITH definition, and the caller picks one. Steps that depend on the loop name
 * those rows, so in the WITH list their definition has to stand before its readers. For an insert
 * body a further step fixes each iteration's id and column values ahead of the write; an update
 * body is assembled here into a complete statement with its result shape.
 */
#include "core/sql/for_loop.hpp"

#include <algorithm>

#include "common/sql_quote.hpp"
#include "core/ir/loop_rows.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/context.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/for_dml.hpp"
#include "core/sql/insert.hpp"
#include "core/sql/joined.hpp"
#include "core/sql/nested_steps.hpp"
#include "core/sql/outbox.hpp"
#include "core/sql/poly_write.hpp"
#include "core/sql/returning.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/shape_pointer.hpp"
#include "core/sql/source_ref.hpp"
#include "core/sql/step_refs.hpp"
#include "core/sql/step_text.hpp"
#include "core/sql/update.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {
namespace {

using I = ir::IrForIterator;

// Each value gets its own parentheses, making it a row of one column: expressions a and b with the
// type int8 give "(a::int8), (b::int8)". An empty list gives empty text, which VALUES does not
// accept, so callers branch on that first.
std::string values_list(const I::Values& values) {
    std::vector<std::string> items;
    for (const auto& e : values.exprs) items.push_back("(" + emit_expr(e) + "::" + values.pg_type + ")");
    return joined(items, ", ");
}

// No row at all, typed like the loop's values.
std::string no_rows(const I::Values& values) { return "SELECT NULL::" + values.pg_type + " WHERE FALSE"; }

// A literal always has its value; a parameter, a path or a sub-select may have none, and a loop
// runs no iteration for a value that is not there, as a set holds none.
bool always_present(const ir::IrExpr& e) {
    if (e.is<ir::IrLiteral>() || e.is<ir::IrExpr::EnumLiteral>() || e.is<ir::IrExpr::Array>()) return true;
    // A cast is judged by what it casts, however deep the casts nest. Any kind not named here
    // counts as possibly missing, which at worst adds a filter that drops nothing.
    if (const auto* cast = e.get_if<Box<ir::IrTypeCast>>()) return always_present((*cast)->expr);
    return false;
}

// Also true for an empty list, so emit_for_iterator has to test for emptiness before it asks this.
bool all_present(const I::Values& values) {
    return std::ranges::all_of(values.exprs, [](const ir::IrExpr& e) { return always_present(e); });
}

// The loop's values without the missing ones, with the column "v".
std::string present_values(const I::Values& values) {
    // IS DISTINCT FROM NULL drops only a value that is null as a whole. IS NOT NULL would also
    // drop a composite with one null field, such as (1, NULL), and lose its iteration.
    return "SELECT \"v\" FROM (VALUES " + values_list(values) + ") AS \"_vals\"(\"v\")\nWHERE \"v\" IS DISTINCT FROM NULL";
}

std::string query_body(const I::Query& query) {
    std::string inner = emit_dml_as_cte_source(*query.stmt);
    if (query.scalar) {
        // A statement of one value gives its row even when the value is missing.
        return "    SELECT \"v\" FROM (\n" + inner + "\n    ) AS _src\n    WHERE \"v\" IS DISTINCT FROM NULL";
    }
    return "    SELECT \"id\" AS v FROM (\n" + inner + "\n    ) AS _src";
}

}  // namespace

// Only a literal list can be known to be empty from the IR; a query that happens to give no rows
// answers false here.
bool is_empty_values(const ir::IrForIterator& iterator) {
    const auto* values = iterator.get_if<I::Values>();
    return values != nullptr && values->exprs.empty();
}

// This is SQL text, not an id: every place it is spliced into evaluates it anew. Steps that must
// agree on one object's id therefore read it from a rows step instead of calling this again.
std::string id_default(const ir::IrInsert& insert) { return insert.id_default_sql.value_or("uuidv7()"); }

std::pair<std::string, std::string> emit_for_iterator(const ir::IrForIterator& iterator, std::string_view name) {
    const std::string q = qi(name);
    if (const auto* values = iterator.get_if<I::Values>()) {
        if (values->exprs.empty()) {
            // VALUES needs at least one row, so an empty list becomes a typed NULL select that
            // returns nothing; the type lets readers of "v" still resolve.
            return {"(" + no_rows(*values) + ") AS " + q + "(\"v\")", q + "(\"v\") AS (" + no_rows(*values) + ")"};
        }
        if (!all_present(*values)) {
            const std::string rows = present_values(*values);
            // No column list is needed after the name, since present_values already calls its
            // column "v"; a bare VALUES would call it "column1".
            return {"(" + rows + ") AS " + q, q + " AS (\n" + rows + "\n)"};
        }
        const std::string list = values_list(*values);
        return {"(VALUES " + list + ") AS " + q + "(\"v\")", q + "(\"v\") AS (VALUES " + list + ")"};
    }
    std::string body;
    if (const auto* query = iterator.get_if<I::Query>()) {
        body = query_body(*query);
    } else {
        // The last kind is taken to be SetReturning without a check, so a new iterator kind needs
        // its own branch above. The call stands in the select list, where PostgreSQL expands it to
        // one row per element.
        const auto& set = *iterator.get_if<I::SetReturning>();
        body = "    SELECT " + emit_expr(set.expr) + "::" + set.pg_type + " AS v";
    }
    return {"(\n" + body + "\n) AS " + q, q + " AS (\n" + body + "\n)"};
}

namespace {

// These functions call each other: a statement leads to its nested steps, each step to its own
// statement, and an inner loop back to joined_back, so a correlated step is found at any depth.
bool correlated_to(const std::vector<ir::IrCteDef>& ctes, std::string_view source);
bool joined_back(const ir::IrFor& loop, std::string_view source);

bool correlated_to(const ir::IrStmt& stmt, std::string_view source) {
    if (const auto* insert = stmt.get_if<ir::IrInsert>()) return correlated_to(insert->nested_ctes, source);
    // An update's steps take the loop's rows one by one (a MERGE fails on a row met
    // twice), so a repeated value is no matter of theirs.
    if (const auto* loop = stmt.get_if<ir::IrFor>()) return joined_back(*loop, source);
    return false;
}

bool correlated_to(const std::vector<ir::IrCteDef>& ctes, std::string_view source) {
    for (const auto& cte : ctes) {
        if (cte.correlated_to && *cte.correlated_to == source) return true;
        // A step that is not itself correlated may still hold one that is, so the search goes on
        // inside it.
        if (correlated_to(cte.stmt, source)) return true;
    }
    return false;
}

// Whether a step of the loop's body, or one nested in it, is joined back to the
// rows of `source` by their value. A step written inside each iteration is not.
bool joined_back(const ir::IrFor& loop, std::string_view source) {
    const bool steps = std::ranges::any_of(loop.body_ctes, [&](const ir::IrCteDef& cte) {
        // The exemption for a step written inside each iteration covers that step alone; its
        // statement is still searched for deeper steps that are joined back.
        return (cte.correlated_to && *cte.correlated_to == source && !within_each_iteration(loop, cte)) ||
               correlated_to(cte.stmt, source);
    });
    return steps || correlated_to(*loop.body, source);
}

}  // namespace

std::pair<std::string, std::string> emit_for_source(const ir::IrFor& loop, std::string_view name) {
    auto rows = emit_for_iterator(loop.iterator, name);
    if (!joined_back(loop, name)) return rows;
    const std::string q = qi(name);
    // The count is taken in an inner select because WHERE cannot hold a window function. Values a,
    // b, a get "_times" 2, 1, 2 and fail the assertion; a, b get 1, 1 and pass. The rows handed on
    // carry "_times" as an extra column beside "v".
    const std::string once =
        "SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY \"v\") AS \"_times\" FROM " + rows.first + ") AS " + q +
        "\nWHERE _zorva.assert(" + q + ".\"_times\" = 1, " +
        sql_str("for-loop over a repeated value: its body nests a statement joined back to each iteration "
                      "by the value, so each value may appear only once") +
        ")";
    return {"(" + once + ") AS " + q, q + " AS (\n" + once + "\n)"};
}

// Pairs every outer row with the inner rows: outer values 1 and 2 over the inner list 10, 20 give
// (1,10), (1,20), (2,10), (2,20). An outer value without inner rows gives no pair at all. Only the
// step definition is returned, not a FROM item.
std::string emit_nested_for_iterator(const ir::IrForIterator& iterator, std::string_view name,
                                     std::string_view outer) {
    const std::string q = qi(name);
    const std::string qo = qi(outer);
    const std::string head = q + " AS (\nSELECT " + qo + ".\"v\" AS \"_outer\", ";
    if (const auto* query = iterator.get_if<I::Query>()) {
        // LATERAL runs the inner query for each outer row and lets it read that row.
        return head + (query->scalar ? "\"_src\".\"v\"" : "\"_src\".\"id\"") + " AS v\nFROM " + qo +
               "\nCROSS JOIN LATERAL (\n" + emit_dml_as_cte_source(*query->stmt) + "\n) AS \"_src\"" +
               (query->scalar ? "\nWHERE \"_src\".\"v\" IS DISTINCT FROM NULL" : "") + "\n)";
    }
    if (const auto* values = iterator.get_if<I::Values>()) {
        const std::string rows =
            values->exprs.empty() ? "(" + no_rows(*values) + ")" : "(VALUES " + values_list(*values) + ")";
        // An empty list counts as all present, so it gets no filter here; no_rows already leaves
        // the product empty.
        const std::string present = all_present(*values) ? "" : "\nWHERE \"_vals\".\"v\" IS DISTINCT FROM NULL";
        return head + "\"_vals\".\"v\" AS v\nFROM " + qo + ", " + rows + " AS \"_vals\"(\"v\")" + present + "\n)";
    }
    const auto& set = *iterator.get_if<I::SetReturning>();
    return head + "\"_vals\".\"v\" AS v\nFROM " + qo + ", LATERAL (SELECT " + emit_expr(set.expr) + "::" +
           set.pg_type + " AS v) AS \"_vals\"\n)";
}

LoopInsertColumns loop_insert_columns(const ir::IrInsert& insert) {
    auto cols = insert_columns(insert.assignments, insert.rewrites);
    LoopInsertColumns out;
    out.columns = std::move(cols.columns);
    out.exprs = std::move(cols.values);
    out.values = value_texts(InsertColumns{{}, out.exprs});
    // In this case columns and values hold one entry while exprs stays empty, so exprs must not be
    // indexed by column position.
    if (out.columns.empty()) {
        out.columns.push_back("\"id\"");
        out.values.push_back(id_default(insert));
    }
    return out;
}

// The id is computed once per row here and stored under "id", so the write and the links that
// follow can share it. With columns "title" and "id" assigned t and x, the select list is x AS
// "id", the outer value AS "_outer", then t AS "title"; without an assigned id, the default takes
// the place of x.
std::string emit_iteration_rows_cte(const ir::IrInsert& insert, std::string_view rows_name, std::string_view source,
                                    std::string_view outer_value, std::string_view own_value) {
    const auto cols = insert_columns(insert.assignments, insert.rewrites);
    std::string id = id_default(insert);
    std::vector<std::string> rest;
    {
        // Reads of other loops' variables read the value this row carries.
        context::CarriedLoopScope carried(source, outer_value);
        for (std::size_t i = 0; i < cols.columns.size(); ++i) {
            std::string value = emit_expr(*cols.values[i]);
            // Column names arrive already quoted, so the comparison includes the quotes.
            if (cols.columns[i] == "\"id\"") {
                // An assigned id is the id the rows step hands on.
                id = std::move(value);
                continue;
            }
            rest.push_back(value + " AS " + cols.columns[i]);
        }
    }
    std::vector<std::string> all{id + " AS \"id\"", std::string(outer_value) + " AS \"_outer\""};
    if (!own_value.empty()) all.push_back(std::string(own_value) + " AS \"_iter\"");
    for (auto& r : rest) all.push_back(std::move(r));
    std::string sql = qi(rows_name) + " AS (\nSELECT " + joined(all, ", ") + "\nFROM " + qi(source) +
                      nested_cte_join(insert.nested_ctes, cols.values);
    // Goes last, after the FROM clause and its joins, because the guard filters the rows they
    // produce.
    append_insert_guard(sql, insert);
    return sql + "\n)";
}

// Takes one of three forms: a write per implementing type joined by UNION ALL, a single write to
// one table, or appends alone. In each, the steps before the loop come first, then the loop rows,
// then the body's steps, since a step of a plain WITH can read only those listed before it.
SqlOutput emit_for_update(const ir::IrUpdate& update, std::string_view loop_name, const std::string& source_definition,
                          const std::vector<ir::IrCteDef>& ctes, const std::vector<ir::IrCteDef>& body_ctes) {
    auto list = emit_user_cte_parts(ctes);
    list.push_back(source_definition);
    append_all(list, emit_user_cte_parts(body_ctes));
    const std::string qa = qi(update.target.alias);
    const std::string qs = qi(loop_name);
    const auto sets = update_set_fragments(update.assignments, update.rewrites, "");
    auto object = [&](std::string_view alias) {
        return object_node("", update.target.row_kind.object_type_name(), 0, Cardinality::Many,
                           returning_record(update.target, update.returning, alias).nodes, update.returning);
    };
    // The filter is added inside the EXISTS, where it can read both the object and the loop row,
    // and the parenthesis closes after it. An object matched by three iterations still comes out
    // once, where a join would give it three times.
    auto matched = [&](const std::string& columns, const std::string& table) {
        // Nothing to write: the rows some iteration matches, each once.
        std::string sql = "SELECT " + columns + " FROM " + table + " AS " + qa + "\nWHERE EXISTS (SELECT 1 FROM " + qs;
        append_filter(sql, update.filter);
        return sql + ")";
    };

    // An update with neither column writes nor appends also comes here and just returns the
    // objects it matches; the path below is left with updates that append and set no column.
    if (!sets.empty() || update.multi_link_appends.empty()) {
        // The statements nested in its values, steps it reads per iteration.
        append_all(list, emit_user_cte_parts(update.nested_ctes));
        if (!update.poly_implementors.empty()) {
            std::vector<std::string> arms;
            for (std::size_t i = 0; i < update.poly_implementors.size(); ++i) {
                const auto& implementor = update.poly_implementors[i];
                // Must be in force while the fragments are built, so they are made again for each
                // type; this inner sets hides the outer one.
                const context::ConcreteTypeScope concrete(update.target.alias, implementor.type_name);
                const auto sets = update_set_fragments(update.assignments, update.rewrites, "");
                const std::string table = qn(implementor.table.module, implementor.table.name);
                const std::string u = "_u" + std::to_string(i);
                std::string body;
                if (sets.empty()) {
                    body = matched(qa + ".\"id\"", table);
                } else {
                    body = emit_loop_update(update, table, sets, qs, qa + ".\"id\"");
                }
                // The write has to be in the list before the queue steps and the arm that read it
                // by its name, "_u0" for the first type, "_u1" for the next.
                list.push_back(step(u, body));
                append_all(list, poly_enqueue_vector_ctes(update.enqueue_vector, implementor, u));
                append_all(list, poly_enqueue_search_ctes(update.enqueue_search, implementor, u));
                arms.push_back(poly_row_arm(implementor, u, i));
            }
            return {"WITH " + joined(list, ",\n") + "\n" + joined(arms, "\nUNION ALL\n"), std::nullopt,
                    emit_returning_shape(update.target, update.returning, true).shape};
        }
        const std::string target = target_ref(update.target);
        const bool queued = !update.enqueue_vector.empty() || !update.enqueue_search.empty();
        // With no queue rows to write, the update can be the final statement and return its
        // records itself. Otherwise it becomes the step "_w", which the queue steps and the final
        // select both read.
        if (!queued && !sets.empty()) {
            std::string row;
            append_record(row, returning_slots(update.target, update.returning, update.target.alias), "    ", "");
            return {"WITH " + joined(list, ",\n") + "\n" + emit_loop_update(update, target, sets, qs, row + " AS result"),
                    std::nullopt, object(update.target.alias)};
        }
        std::string body;
        if (sets.empty()) {
            body = matched(qa + ".*", target);
        } else {
            body = emit_loop_update(update, target, sets, qs, qa + ".*");
        }
        list.push_back(step("_w", body));
        append_all(list, enqueue_ctes(update.enqueue_vector, "_w"));
        append_all(list, enqueue_search_ctes(update.enqueue_search, "_w", update.enqueue_vector.size()));
        std::string row;
        // The result is read from "_w" and not from the table: all parts of one PostgreSQL
        // statement see the same snapshot, so the table would still show the old values.
        append_record(row, returning_slots(update.target, update.returning, "_w"), "    ", "");
        return {"WITH " + joined(list, ",\n") + "\nSELECT " + row + " AS result\nFROM \"_w\"", std::nullopt,
                object("_w")};
    }

    // Only appends: each adds the loop value, or the object a per-iteration insert
    // makes with the id pre-generated here.
    list.push_back(for_append_ids_step(update, "_ids", loop_name));
    // These steps read the ids pre-generated in "_ids", so they follow it in the list.
    append_all(list, for_append_steps(update, "_ids", "", loop_name));
    if (!update.enqueue_vector.empty() || !update.enqueue_search.empty()) {
        // "_ids" holds an object once per iteration that matches it; one queue row
        // may be written only once by one statement.
        list.push_back(step("_once", "SELECT DISTINCT \"id\" FROM \"_ids\""));
        append_all(list, enqueue_ctes(update.enqueue_vector, "_once"));
        append_all(list, enqueue_search_ctes(update.enqueue_search, "_once", update.enqueue_vector.size()));
    }
    std::string row;
    // Unlike the paths above that only match, this returns a row per pair of object and loop
    // value, so an object two iterations match appears twice.
    append_record(row, returning_slots(update.target, update.returning, "_ids"), "    ", "");
    return {"WITH " + joined(list, ",\n") + "\nSELECT " + row + " AS result\nFROM \"_ids\"", std::nullopt,
            object("_ids")};
}

namespace {

// A body reads the loop's row through its value (the rows step's column "v"), through the rows
// step itself, or through a step correlated to the loop, whose rows the writer reads as those of
// the current loop row.
template <class Body>
bool body_reads_loop(std::string_view var, const Body& body, const std::vector<ir::IrCteDef>& ctes) {
    // Names read by the body and by its steps go into one set, so a loop value used only inside a
    // step still counts.
    StepNames read;
    collect_step_refs(body, read);
    for (const auto& cte : ctes) collect_step_refs(cte.stmt, read);
    const std::string source = ir::loop_rows_name(var);
    if (read.contains(source)) return true;
    return std::ranges::any_of(read, [&](const std::string& step) { return correlated_cte_iterator(step) == source; });
}

}  // namespace

bool reads_loop_value(std::string_view var, const ir::IrStmt& body, const std::vector<ir::IrCteDef>& ctes) {
    return body_reads_loop(var, body, ctes);
}

bool reads_loop_value(std::string_view var, const ir::IrSelect& body, const std::vector<ir::IrCteDef>& ctes) {
    return body_reads_loop(var, body, ctes);
}

std::string each_iteration(std::string body, std::string_view source, bool reads_loop) {
    if (reads_loop) return body;
    const std::string row = qi(source);
    // num_nulls counts nulls and is never negative, so the CASE always gives a null limit, which
    // PostgreSQL takes as no limit, and every row of the body is kept. The mention of the loop row
    // is what ties the select to it, so this text has to stand where the rows of source are in
    // scope under that name.
    return "SELECT * FROM (\n    " + indented(body) + "\n    ) AS \"_each\" LIMIT CASE WHEN num_nulls(" + row +
           ") >= 0 THEN NULL::int8 END";
}

}  // namespace zorva::sql
