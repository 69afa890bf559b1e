#include "core/sql/free_rows.hpp"

#include <algorithm>

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/ir/holds_query.hpp"
#include "core/ir/may_be_empty.hpp"
#include "core/ir/row_calls.hpp"
#include "core/sql/aggregate_passes.hpp"
#include "core/sql/array_source.hpp"
#include "core/sql/assertion.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/shape_build.hpp"

namespace zorva::sql {
namespace {

using F = ir::IrFreeExpr;

// A user type read as text: an enum literal, or a column of a quoted type.
bool is_enum_like(const ir::IrExpr& expr) {
    if (expr.is<ir::IrExpr::EnumLiteral>()) return true;
    const auto* column = expr.get_if<ir::IrExpr::ColumnRef>();
    if (column == nullptr) return false;
    std::string_view type = column->pg_type;
    if (type.ends_with("[]")) type.remove_suffix(2);
    return !type.empty() && type.front() == '"';
}

// The row's values are read twice (as the record and as their own columns): the
// server would put a value that runs a query of its own in both places and run it
// twice, unless the derived table is kept apart (OFFSET 0).
const char* kept_apart(bool queries) { return queries ? " OFFSET 0" : ""; }

std::string scalar_row(const ir::IrExpr& value, bool several) {
    std::string text = emit_expr(value);
    text += " AS v";
    text += kept_apart(ir::holds_query(value));
    if (value.is<ir::IrExpr::ObjectSubquery>()) return "SELECT v AS result, v FROM (SELECT " + text + ") AS _obj";
    if (is_raw_scalar(value)) {
        // A JSON null is a value; no JSON value is no row.
        return "SELECT v AS result, v FROM (SELECT " + text + ") AS _raw" +
               (ir::may_be_empty(value) ? " WHERE v IS DISTINCT FROM NULL" : "");
    }
    std::string sql = is_enum_like(value) ? "SELECT ROW(v::text) AS result, v FROM (SELECT "
                                          : "SELECT ROW(v) AS result, v FROM (SELECT ";
    sql += text;
    sql += ") AS _scalar";
    if (several) {
        sql += " WHERE v IS NOT NULL";
    } else if (ir::may_be_empty(value)) {
        // No value is no row (a tuple with an element left empty is still one).
        sql += " WHERE v IS DISTINCT FROM NULL";
    }
    return sql;
}

std::string object_row(const std::vector<ir::NamedIrExpr>& fields) {
    // A free object without fields is an empty record of the one row.
    if (fields.empty()) return "SELECT ROW() AS result FROM (SELECT) AS _obj";
    std::string slots;
    std::string named;
    std::string values;
    const AggregatePasses passes = aggregate_passes(fields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string column = "\"_f" + std::to_string(i) + "\"";
        if (i) {
            slots += ", ";
            named += ", ";
            values += ", ";
        }
        slots += column;
        if (is_enum_like(fields[i].second)) slots += "::text";
        named += column + " AS " + qi(fields[i].first);
        if (passes.values[i]) {
            values += *passes.values[i];
        } else {
            append_expr(values, fields[i].second);
        }
        values += " AS " + column;
    }
    if (!passes.from.empty()) values += " FROM " + passes.from;
    const bool queries = std::ranges::any_of(fields, [](const ir::NamedIrExpr& f) { return ir::holds_query(f.second); });
    return "SELECT ROW(" + slots + ") AS result, " + named + " FROM (SELECT " + values + kept_apart(queries) +
           ") AS _obj";
}

template <class Row, class Items, class Get>
std::string tuple_row(const Row& row, const Items& items, Get&& get) {
    // "(x)" would be x itself and "()" no value at all: fewer than two fields
    // make their record with ROW.
    std::string sql = items.size() < 2 ? "SELECT ROW(" : "SELECT (";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) sql += ", ";
        sql += emit_free_field_expr(get(items[i]));
    }
    sql += ") AS result";
    // Each element whole, one column: a composite's attributes are not the rows' columns.
    // Rows a call gives are read as it gives them, an array too, which an array
    // of them would stack into one more dimension.
    for (std::size_t i = 0; i < row.unnested.size(); ++i) {
        const ir::IrExpr& values = row.unnested[i].second;
        const bool rows = ir::runs_row_call(values);
        sql += i == 0 ? " FROM (SELECT " : " CROSS JOIN (SELECT ";
        if (!rows) sql += "unnest(";
        append_expr(sql, values);
        sql += rows ? " AS \"v\") AS " : ") AS \"v\") AS ";
        sql += qi(row.unnested[i].first);
    }
    if (row.present) {
        sql += " WHERE ";
        append_expr(sql, *row.present);
    }
    return sql;
}

std::string free_row(const ir::IrFreeExpr& free, bool several) {
    switch (free.kind()) {
        case F::kind_of<F::Scalar>: return scalar_row(free.get_if<F::Scalar>()->value, several);
        case F::kind_of<F::FreeObject>: return object_row(free.get_if<F::FreeObject>()->fields);
        case F::kind_of<F::NamedTupleRow>: {
            const auto& row = *free.get_if<F::NamedTupleRow>();
            return tuple_row(row, row.fields, [](const ir::NamedIrExpr& f) -> const ir::IrExpr& { return f.second; });
        }
        case F::kind_of<F::Tuple>: {
            const auto& row = *free.get_if<F::Tuple>();
            return tuple_row(row, row.elements, [](const ir::IrExpr& e) -> const ir::IrExpr& { return e; });
        }
        case F::kind_of<F::CtePassthrough>: return "SELECT \"result\" FROM " + qi(free.get_if<F::CtePassthrough>()->cte);
        default: error::unreachable("AssertSet is handled by early return above");
    }
}

}  // namespace

SqlOutput emit_free_rows(const ir::IrSelect& select, const std::vector<ir::IrRowSource>& rows,
                         const std::vector<ir::IrCteDef>& ctes) {
    if (rows.empty()) return {"SELECT NULL AS result WHERE FALSE", std::nullopt, ShapeNode::Scalar{"", 0}};
    for (const auto& row : rows) {
        if (!row.is<ir::IrFreeExpr>()) error::unreachable("mixed Bound/Free rows rejected at compile time");
    }
    const auto& first = *rows.front().get_if<ir::IrFreeExpr>();

    if (const auto* assert_set = first.get_if<F::AssertSet>(); assert_set != nullptr && rows.size() == 1) {
        std::string call = "\"_zorva\".";
        call += assert_set->fn_name;
        call += '(';
        call += emit_array_source(*assert_set->inner);
        if (assert_set->message) {
            call += ", (";
            append_expr(call, *assert_set->message);
            call += ")::text";
        }
        call += ')';
        // The rows are the elements that passed: the array's, or the one element
        // (none when the helper hands back null for an empty set).
        std::string sql = assertion_returns_element(assert_set->fn_name)
                              ? "SELECT ROW(v) AS result FROM (SELECT " + call + ") AS _assert(v) WHERE v IS NOT NULL"
                              : "SELECT ROW(v) AS result FROM unnest(" + call + ") AS _assert(v)";
        if (select.distinct) sql = "SELECT DISTINCT * FROM (" + sql + ") AS \"_distinct\"";
        append_order_by(sql, select.order_by);
        append_offset_limit(sql, select.offset, select.limit);
        return {std::move(sql), std::nullopt, ShapeNode::Scalar{"", 0}};
    }

    ShapeNode shape = free_item_shape(first, ctes);
    const bool several = rows.size() > 1;
    std::string sql;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) sql += "\nUNION ALL\n";
        sql += free_row(*rows[i].get_if<ir::IrFreeExpr>(), several);
    }
    if (select.distinct) sql = "SELECT DISTINCT * FROM (\n" + sql + "\n) AS \"_distinct\"";
    if (select.filter) {
        sql = "SELECT * FROM (\n" + sql + "\n) AS \"_filtered\"\nWHERE ";
        append_expr(sql, *select.filter);
    }
    append_order_by(sql, select.order_by);
    append_offset_limit(sql, select.offset, select.limit);
    return {std::move(sql), std::nullopt, std::move(shape)};
}

std::string emit_free_field_expr(const ir::IrExpr& expr) {
    std::string out = emit_expr(expr);
    if (!is_enum_like(expr)) return out;
    const auto* column = expr.get_if<ir::IrExpr::ColumnRef>();
    out += column != nullptr && column->pg_type.ends_with("[]") ? "::text[]" : "::text";
    return out;
}

}  // namespace zorva::sql
