/*
 * Each writer here appends one parenthesised sub-select to the caller's SQL string, and nested
 * expressions go back through append_expr into the same string. The common order is projection,
 * FROM, then the clauses, with the closing parenthesis written last by the same function. A
 * projection is either a single value or a record built from object_record slots. Select forms
 * that callers must not pass end in error::unreachable. inner_select_text differs: it picks an
 * emitter by row sources and returns that emitter's SQL without adding parentheses.
 */
#include "core/sql/expr_subselect.hpp"

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/sql/anchored_path.hpp"
#include "core/sql/bound_select.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/free_rows.hpp"
#include "core/sql/order_joins.hpp"
#include "core/sql/path_select.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/shape_pointer.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

// Null covers both a row count other than one and a single row that is not bound, so callers need
// one check. The pointer refers into the select and lives no longer than it.
const ir::IrRowSource::Bound* only_bound(const ir::IrSelect& select) {
    if (select.rows.size() != 1) return nullptr;
    return select.rows[0].get_if<ir::IrRowSource::Bound>();
}

// The record of a path's object result: its type text, then its columns.
std::vector<std::string> path_object_slots(const ir::IrPathSelect& path, const ir::IrPathResult::Object& object) {
    return object_record(result_type_disc(path, object.alias, object.type_name), object.shape, object.alias).slots;
}

void append_from(std::string& out, const ir::IrSource& source) {
    out += "\nFROM ";
    out += source_ref(source);
    out += " AS ";
    out += qi(source.alias);
}

}  // namespace

// An empty shape means an existence test, where only the presence of a row matters, so the
// constant 1 is projected. Any other shape yields exactly one column.
void append_subquery(std::string& out, const ir::IrSelect& select) {
    const auto* bound = only_bound(select);
    if (bound == nullptr) error::unreachable("scalar/exists subquery is always schema-bound");
    const auto& source = bound->source;
    out += "(SELECT ";
    if (bound->shape.empty()) {
        out += '1';
        // An existence test whose condition reads columns of rows the row's links
        // name: those rows joined.
        if (const auto joins = select.filter ? join_filter_links(*select.filter, source) : std::nullopt) {
            // The joins belong to the FROM item, so they go after the source and before the
            // clauses. When there is no filter or no joins result, only the 1 has been written so
            // far and the common ending below finishes the text.
            append_from(out, source);
            out += joins->joins;
            // Must be alive while append_clauses writes the filter that the joins were made for;
            // it ends with the return.
            const JoinedLinksScope joined(*joins);
            append_clauses(out, select);
            out += ')';
            return;
        }
    } else {
        // The first computed pointer wins over a scalar wherever it stands: a shape of scalar a,
        // then computed b, projects b. Without a computed pointer the first scalar's column is
        // used, and with neither the row's id column.
        const ir::IrComputedPointer* computed = nullptr;
        const ir::IrScalarPointer* scalar = nullptr;
        for (const auto& p : bound->shape) {
            if (computed == nullptr) computed = p.get_if<ir::IrComputedPointer>();
            if (scalar == nullptr) scalar = p.get_if<ir::IrScalarPointer>();
        }
        if (computed != nullptr) {
            append_expr(out, computed->expr);
        } else {
            out += qi(source.alias);
            out += '.';
            out += qi(scalar != nullptr ? scalar->column : std::string("id"));
        }
    }
    append_from(out, source);
    append_clauses(out, select);
    out += ')';
}

// The whole object becomes one record value, with the type text first. source_type_disc decides
// whether that text is a constant or is read from the row.
void append_object_subquery(std::string& out, const ir::IrSelect& select) {
    const auto* bound = only_bound(select);
    if (bound == nullptr) error::unreachable("an object subquery is always schema-bound");
    const auto& source = bound->source;
    const auto slots = object_record(source_type_disc(source), bound->shape, source.alias).slots;
    out += "(SELECT ";
    append_record(out, slots, "        ", "    ");
    out += "\n    FROM ";
    out += source_ref(source);
    out += " AS ";
    out += qi(source.alias);
    append_clauses(out, select);
    out += ')';
}

// The landing object is identified by its alias, which path_object_slots uses to find the type
// text among the path's root and joins.
void append_object_path_subquery(std::string& out, const ir::IrPathSelect& path) {
    const auto* object = path.result.get_if<ir::IrPathResult::Object>();
    if (object == nullptr) error::unreachable("an object path subquery always lands on an object");
    out += "(SELECT ";
    append_record(out, path_object_slots(path, *object), "    ", "");
    out += "\nFROM ";
    out += emit_path_joins(path.root, path.joins);
    append_clauses(out, path);
    out += ')';
}

// Every branch projects one record under the same name, "r", inside a derived table "_u", so
// DISTINCT and LIMIT act on the combined rows and not on one branch. With multi and distinct set
// and two branches, the text is ARRAY(SELECT DISTINCT "r" FROM (first UNION ALL second) AS "_u"),
// which gathers the rows into one array value.
void append_object_path_union(std::string& out, const ir::IrExpr::ObjectPathUnion& u) {
    // With no branches the derived table would be empty parentheses, which is not valid SQL.
    if (u.branches.empty()) throw error::InternalError("a union has at least one branch");
    if (u.multi) out += "ARRAY";
    out += u.distinct ? "(SELECT DISTINCT \"r\" FROM (\n" : "(SELECT \"r\" FROM (\n";
    for (std::size_t i = 0; i < u.branches.size(); ++i) {
        const auto& branch = u.branches[i];
        const auto* object = branch.result.get_if<ir::IrPathResult::Object>();
        if (object == nullptr) error::unreachable("an object path union's branches always land on objects");
        if (i) out += "\nUNION ALL\n";
        out += "SELECT ";
        append_record(out, path_object_slots(branch, *object), "    ", "");
        out += " AS \"r\"\nFROM ";
        out += emit_path_joins(branch.root, branch.joins);
        // The filter has to sit inside its own branch, because outside the derived table only "r"
        // can be seen and the path's aliases are gone.
        append_filter(out, branch.filter);
    }
    out += "\n) AS \"_u\"";
    if (u.limit) {
        out += "\nLIMIT ";
        append_expr(out, **u.limit);
    }
    out += ')';
}

namespace {

// An object result is reduced to its id, read through the alias the path gave it; a scalar result
// writes its value expression.
void append_path_subquery_as_is(std::string& out, const ir::IrPathSelect& path) {
    out += "(SELECT ";
    if (path.distinct) out += "DISTINCT ";
    if (const auto* object = path.result.get_if<ir::IrPathResult::Object>()) {
        out += qi(object->alias);
        out += ".\"id\"";
    } else {
        append_expr(out, path.result.get_if<ir::IrPathResult::Scalar>()->value);
    }
    out += "\nFROM ";
    out += emit_path_joins(path.root, path.joins);
    append_clauses(out, path);
    out += ')';
}

}  // namespace

// The callback renders whichever path it is handed into a fresh string, so
// render_from_first_backlink gets complete text to return and out receives only the final result.
void append_path_subquery(std::string& out, const ir::IrPathSelect& path) {
    out += render_from_first_backlink(path, [](const ir::IrPathSelect& p) {
        std::string text;
        append_path_subquery_as_is(text, p);
        return text;
    });
}

// The function call stands as the FROM item under the select's alias, and the one computed pointer
// is the projected value. Arguments a and b give (a, b); with no arguments the empty parentheses
// are still written, as a call needs them.
void append_fn_subquery(std::string& out, const ir::IrFunctionSelect& select) {
    const auto* computed = select.shape.size() == 1 ? select.shape[0].get_if<ir::IrComputedPointer>() : nullptr;
    if (computed == nullptr) error::unreachable("a function scalar subquery always projects exactly one computed pointer");
    out += "(SELECT ";
    if (select.distinct) out += "DISTINCT ";
    append_expr(out, computed->expr);
    out += "\nFROM ";
    out += pg_schema(select.fn_module);
    out += '.';
    out += qi(select.fn_name);
    out += '(';
    for (std::size_t i = 0; i < select.fn_args.size(); ++i) {
        if (i) out += ", ";
        append_expr(out, select.fn_args[i]);
    }
    out += ") AS ";
    out += qi(select.alias);
    append_clauses(out, select);
    out += ')';
}

std::string inner_select_text(const ir::IrSelect& select) {
    const auto& rows = select.rows;
    // Starting from false for an empty list sends a select without rows to emit_free_rows.
    // Starting from true would pass the empty list to emit_bound_union_select, which reads
    // rows.front(). A single row that is not bound also sends the whole select to emit_free_rows.
    bool all_bound = !rows.empty();
    for (const auto& r : rows) all_bound = all_bound && r.is<ir::IrRowSource::Bound>();
    if (all_bound && rows.size() == 1) {
        const auto& bound = *rows[0].get_if<ir::IrRowSource::Bound>();
        return emit_bound_select(select, bound.source, bound.shape).sql;
    }
    if (all_bound) return emit_bound_union_select(select, rows).sql;
    return emit_free_rows(select, rows, {}).sql;
}

}  // namespace zorva::sql
