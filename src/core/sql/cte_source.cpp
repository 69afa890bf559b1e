/*
 * Turns a statement into the body of a WITH step, choosing the writer by the statement's kind.
 * Selects and paths are written here, and the other kinds go to writers of their own. A select
 * that reads another statement comes back through the same dispatch, so bodies can nest. The body
 * for a computed global takes a separate route, which yields ids or plain values instead of whole
 * rows.
 */
#include "core/sql/cte_source.hpp"

#include <algorithm>

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/dml_step.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/free_rows.hpp"
#include "core/sql/function_select.hpp"
#include "core/sql/group.hpp"
#include "core/sql/path_select.hpp"
#include "core/sql/scalar_union.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

// PostgreSQL accepts these statements in a WITH step but not as a subquery in FROM, so the select
// writer must tell them apart before nesting its source.
bool is_data_modifying(const ir::IrStmt& stmt) {
    return stmt.is<ir::IrInsert>() || stmt.is<ir::IrUpdate>() || stmt.is<ir::IrDelete>();
}

std::string select_step(const ir::IrSelect& select) {
    const auto& rows = select.rows;
    // One row source that is not bound sends the whole list to the free-row writer. An empty list
    // goes there too, since the flag starts out false for it.
    bool all_bound = !rows.empty();
    for (const auto& r : rows) all_bound = all_bound && r.is<ir::IrRowSource::Bound>();
    if (!all_bound) {
        std::string sql = emit_free_rows(select, rows, {}).sql;
        // A tuple's rows carry it as the column "v" as well, which the readers of
        // a binding take, as they take a binding of several tuples' rows.
        const bool tuples = !rows.empty() && std::ranges::all_of(rows, [](const ir::IrRowSource& r) {
            const auto* free = r.get_if<ir::IrFreeExpr>();
            return free != nullptr && (free->is<ir::IrFreeExpr::Tuple>() || free->is<ir::IrFreeExpr::NamedTupleRow>());
        });
        if (tuples) return "    SELECT \"result\", \"result\" AS v FROM (\n" + sql + "\n    ) AS \"_tuple\"";
        return sql;
    }

    const char* distinct = select.distinct ? "DISTINCT " : "";
    std::string sql = "    SELECT ";
    sql += distinct;
    // Several bound sources become one union under the first one's alias, which is therefore the
    // only row name the clauses after it can use.
    if (rows.size() > 1) {
        const auto* first = rows.front().get_if<ir::IrRowSource::Bound>();
        if (first == nullptr) error::unreachable("checked by the guard");
        sql += "* FROM (\n";
        sql += bound_union_from_clause(rows, select.poly_columns);
        sql += "\n    ) AS ";
        sql += qi(first->source.alias);
        append_clauses(sql, select);
        return sql;
    }
    const auto& source = rows.front().get_if<ir::IrRowSource::Bound>()->source;
    if (select.dml_source && !is_data_modifying(**select.dml_source)) {
        sql += "* FROM (\n";
        sql += emit_dml_as_cte_source(**select.dml_source);
        sql += "\n    ) AS ";
        sql += qi(source.alias);
        append_clauses(sql, select);
        return sql;
    }
    // A data-modifying statement the select reads was hoisted into a step of its
    // own, which the select reads as the rows of that CTE.
    sql += "* FROM ";
    // A polymorphic source is spelled out as the union of its implementors unless it is a CTE,
    // which is read by its name.
    if (select.polymorphic && source.cte() == nullptr) {
        sql += "(\n";
        sql += emit_poly_union(select.poly_implementors, select.poly_columns);
        sql += "\n    )";
    } else {
        sql += source_ref(source);
    }
    sql += " AS ";
    sql += qi(source.alias);
    append_clauses(sql, select);
    // The binding's rows are locked as the query asked, wherever they are read.
    append_lock(sql, select.lock);
    return sql;
}

// A user type (enum) read as text: a column of a quoted type, or an enum literal.
bool is_user_typed(const ir::IrExpr& value) {
    std::string_view type;
    if (const auto* column = value.get_if<ir::IrExpr::ColumnRef>()) {
        type = column->pg_type;
    } else if (const auto* lit = value.get_if<ir::IrExpr::EnumLiteral>()) {
        type = lit->pg_type;
    } else {
        return false;
    }
    if (type.ends_with("[]")) type.remove_suffix(2);
    // `"Color"` and `"Color"[]` count as user types, `int8` does not. The emptiness test comes
    // first because front() of an empty view is undefined.
    return !type.empty() && type.front() == '"';
}

// An object result passes the whole row on as `alias.*`. A scalar is named `v` in an inner select
// and wrapped by an outer one that adds `result`. The clauses stay in the inner select, because
// the path's aliases cannot be seen outside it.
std::string path_step(const ir::IrPathSelect& path) {
    std::string query = "SELECT ";
    if (path.distinct) query += "DISTINCT ";
    const auto* object = path.result.get_if<ir::IrPathResult::Object>();
    // Exactly one of `object` and `value` is set, and the tests of `object` below rely on that
    // before `value` is dereferenced.
    const ir::IrExpr* value = object == nullptr ? &path.result.get_if<ir::IrPathResult::Scalar>()->value : nullptr;
    if (object != nullptr) {
        query += qi(object->alias);
        query += ".*";
    } else {
        append_expr(query, *value);
        query += " AS v";
    }
    query += "\n    FROM ";
    query += emit_path_joins(path.root, path.joins);
    append_clauses(query, path);
    if (object != nullptr) return "    " + query;
    // A tuple's record is the result itself, as a select of the path gives it: a
    // record around it would be read as a tuple of one element.
    if (is_tuple_per_row(*path.result.get_if<ir::IrPathResult::Scalar>())) {
        return "    SELECT v AS result, v FROM (" + query + ") AS _scalar";
    }
    // The value 5 gives a `result` of the record (5) and a `v` of 5. The cast to text applies only
    // inside the record, so `v` keeps its enum type.
    return std::string("    SELECT ROW(") + (is_user_typed(*value) ? "v::text" : "v") + ") AS result, v FROM (" +
           query + ") AS _scalar";
}

}  // namespace

std::string emit_dml_as_cte_source(const ir::IrStmt& stmt) {
    using S = ir::IrStmt;
    switch (stmt.kind()) {
        case S::kind_of<ir::IrSelect>: return select_step(*stmt.get_if<ir::IrSelect>());
        case S::kind_of<ir::IrPathSelect>: return path_step(*stmt.get_if<ir::IrPathSelect>());
        case S::kind_of<ir::IrInsert>: return insert_step_body(*stmt.get_if<ir::IrInsert>());
        case S::kind_of<ir::IrUpdate>: return update_step_body(*stmt.get_if<ir::IrUpdate>());
        case S::kind_of<ir::IrDelete>: return delete_step_body(*stmt.get_if<ir::IrDelete>());
        case S::kind_of<ir::IrFor>: return for_step_body(*stmt.get_if<ir::IrFor>());
        case S::kind_of<ir::IrGroup>: return emit_group_step(*stmt.get_if<ir::IrGroup>());
        case S::kind_of<ir::IrFunctionSelect>: return emit_function_select_step(*stmt.get_if<ir::IrFunctionSelect>());
        case S::kind_of<ir::IrVectorSearch>:
        case S::kind_of<ir::IrFtsSearch>: error::unreachable("cannot appear as a CTE source");
        // The default case takes the result of get_if without a null test, so a new statement kind
        // needs a case of its own above.
        default: return "    " + emit_scalar_union(stmt.get_if<S::ScalarUnion>()->operands);
    }
}

// One bound source gives the ids of its rows, a leading free scalar gives its expression, and a
// path gives its object's id or its value. Other statements reach the last line.
std::string emit_for_global_cte(const ir::IrStmt& stmt) {
    if (const auto* select = stmt.get_if<ir::IrSelect>()) {
        const auto& rows = select->rows;
        if (rows.size() == 1) {
            if (const auto* bound = rows[0].get_if<ir::IrRowSource::Bound>()) {
                const std::string alias = qi(bound->source.alias);
                std::string sql = "SELECT " + alias + ".\"id\" AS \"value\"\nFROM " + source_ref(bound->source) +
                                  " AS " + alias;
                append_filter(sql, select->filter);
                return sql;
            }
        }
        if (!rows.empty()) {
            if (const auto* free = rows[0].get_if<ir::IrFreeExpr>()) {
                if (const auto* scalar = free->get_if<ir::IrFreeExpr::Scalar>()) {
                    return "SELECT " + emit_expr(scalar->value) + " AS \"value\"";
                }
            }
        }
    } else if (const auto* path = stmt.get_if<ir::IrPathSelect>()) {
        std::string sql = "SELECT ";
        if (const auto* object = path->result.get_if<ir::IrPathResult::Object>()) {
            sql += qi(object->alias) + ".\"id\"";
        } else {
            append_expr(sql, path->result.get_if<ir::IrPathResult::Scalar>()->value);
        }
        sql += " AS \"value\"\nFROM ";
        sql += emit_path_joins(path->root, path->joins);
        append_clauses(sql, *path);
        return sql;
    }
    // This yields one row holding NULL, not an empty result, and keeps the column name readers
    // expect.
    return "SELECT NULL AS \"value\"";
}

}  // namespace zorva::sql
