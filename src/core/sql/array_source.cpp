/*
 * Turns each kind of array source into one PostgreSQL ARRAY(...) constructor: emit_array_source
 * picks a writer by the source's kind, the writer returns a bare select of one column, and the
 * wrapper goes on last. Walks pass through path_values, so the array form and the bare select of
 * scalar_path_values share the same text. The remaining functions serve callers that treat the
 * array from outside: one strips an unnest for ANY or ALL, another describes the element's shape
 * for decoding.
 */
#include "core/sql/array_source.hpp"

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/ir/row_calls.hpp"
#include "core/sql/anchored_path.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/distinct_order.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/function_select.hpp"
#include "core/sql/group.hpp"
#include "core/sql/path_select.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/shape_pointer.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

using S = ir::IrArraySource;

// Null unless the select has exactly one row source and that source is bound; both callers treat
// null as a broken invariant, not as an empty array.
const ir::IrRowSource::Bound* only_bound(const ir::IrSelect& select) {
    if (select.rows.size() != 1) return nullptr;
    return select.rows[0].get_if<ir::IrRowSource::Bound>();
}

std::vector<std::string> object_slots(std::string type_text, const std::vector<ir::IrShapePointer>& shape,
                                      std::string_view alias) {
    return object_record(std::move(type_text), shape, alias).slots;
}

// One plain column per row: the first pointer of the shape if it is a scalar, otherwise the id. An
// empty shape therefore also yields ids, and pointers after the first have no effect on the text.
std::string select_values(const ir::IrSelect& select) {
    const auto* bound = only_bound(select);
    if (bound == nullptr) error::unreachable("IrArraySource::Select is always schema-bound");
    const std::string alias = qi(bound->source.alias);
    std::string sql = "SELECT ";
    if (select.distinct) sql += "DISTINCT ";
    sql += alias;
    sql += '.';
    const auto* first = bound->shape.empty() ? nullptr : bound->shape.front().get_if<ir::IrScalarPointer>();
    sql += first != nullptr ? qi(first->column) : std::string("\"id\"");
    sql += " FROM ";
    sql += source_ref(bound->source);
    sql += " AS ";
    sql += alias;
    append_clauses(sql, select);
    return sql;
}

// One record per row, so that an object with several pointers still fits the single column
// ARRAY(...) accepts.
std::string select_objects(const ir::IrSelect& select) {
    const auto* bound = only_bound(select);
    if (bound == nullptr) error::unreachable("IrArraySource::ObjectSelect is always schema-bound");
    const auto& source = bound->source;
    std::string sql = "SELECT ";
    append_record(sql, object_slots(source_type_disc(source), bound->shape, source.alias), "    ", "");
    sql += " FROM ";
    sql += source_ref(source);
    sql += " AS ";
    sql += qi(source.alias);
    append_clauses(sql, select);
    return sql;
}

// The same record as for a table's rows, but its type comes from the name the function select
// carries, as there is no source to ask; the function's alias stands where a table's would.
std::string function_objects(const ir::IrFunctionSelect& f) {
    std::string sql = "SELECT ";
    append_record(sql, object_slots(type_disc(f.type_name), f.shape, f.alias), "    ", "");
    sql += " FROM ";
    sql += schema_function_call(f.fn_module, f.fn_name, f.fn_args);
    sql += " AS ";
    sql += qi(f.alias);
    append_clauses(sql, f);
    return sql;
}

// Writes the walk exactly as given. render_from_first_backlink may call this several times with
// differently rooted walks and drop a text it cannot use, so the result must depend on the
// argument alone.
std::string path_values_as_is(const ir::IrPathSelect& path) {
    std::string sql = "SELECT ";
    if (path.distinct) sql += "DISTINCT ";
    if (const auto* object = path.result.get_if<ir::IrPathResult::Object>()) {
        auto slots = object_slots(result_type_disc(path, object->alias, object->type_name), object->shape,
                                  object->alias);
        append_record(sql, slots, "    ", "");
    } else {
        const auto& value = path.result.get_if<ir::IrPathResult::Scalar>()->value;
        // ARRAY(...) over array values would stack them into one more dimension, which PostgreSQL
        // refuses when their lengths differ: {1,2} beside {3} is an error, while ROW({1,2}) and
        // ROW({3}) are two ordinary elements.
        if (yields_array(value)) {
            // Each array travels as a one-field record inside the outer array.
            sql += "ROW(";
            append_expr(sql, value);
            // Inside the record only a bare column gets a cast, and only when QualifiedPgType
            // recognises its type: to text[] if that type is an array, to text if not.
            if (const auto* column = value.get_if<ir::IrExpr::ColumnRef>()) {
                if (auto type = QualifiedPgType::of(column->pg_type)) sql += type->is_array ? "::text[]" : "::text";
            }
            sql += ')';
        } else {
            append_expr(sql, value);
        }
    }
    // A value is ordered by itself, which it selects; an object by its pointers.
    const bool keyed = orders_distinct_rows(path.distinct, path.order_by) && path.result.is<ir::IrPathResult::Object>();
    // PostgreSQL lets SELECT DISTINCT order only by what it selects, so the sort keys are added as
    // further columns beside the record, which needs a name of its own from here on.
    if (keyed) {
        sql += " AS \"result\"";
        append_sort_keys(sql, path.order_by);
    }
    sql += " FROM ";
    sql += emit_path_joins(path.root, path.joins);
    if (!keyed) {
        append_clauses(sql, path);
        return sql;
    }
    // Only the filter belongs inside the distinct select. Offset and limit go to
    // order_distinct_rows with the ordering, since they must count rows left after duplicates are
    // removed.
    append_filter(sql, path.filter);
    return order_distinct_rows(sql, path.order_by, path.offset, path.limit);
}

// The values of a path select tied to the row by its root, read from the first
// backlink's owners where the row is read for nothing else (anchored_path.hpp).
std::string path_values(const ir::IrPathSelect& path) { return render_from_first_backlink(path, path_values_as_is); }

// Evaluates the expression once per row, with no filter, order or limit. A union of implementors
// takes the same alias as the plain source, so the expression reads its columns alike in both
// cases.
std::string raw_values(const S::RawExpr& r) {
    std::string sql = "SELECT ";
    append_expr(sql, r.expr);
    sql += " FROM ";
    if (r.poly_implementors.empty()) {
        sql += source_ref(r.source);
    } else {
        sql += "(\n" + emit_poly_union(r.poly_implementors, r.poly_columns) + "\n)";
    }
    sql += " AS ";
    sql += qi(r.source.alias);
    return sql;
}

// An array whose elements are of a type of the schema, as its SQL declares it:
// a composite there, which unnest in FROM would spread over its columns.
bool schema_typed_array(const ir::IrExpr& array) {
    const std::string* type = nullptr;
    if (const auto* call = array.get_if<ir::IrFunctionCall>(); call != nullptr && call->return_pg_type) {
        type = &*call->return_pg_type;
    } else if (const auto* cast = array.get_if<ir::Box<ir::IrTypeCast>>()) {
        type = &(*cast)->pg_type;
    } else if (const auto* col = array.get_if<ir::IrExpr::ColumnRef>()) {
        type = &col->pg_type;
    }
    // A double quote in the name marks a type of the schema: "public"."Point"[] passes, int8[] and
    // text[] do not, and an expression that carries no type here gives false.
    return type != nullptr && type->ends_with("[]") && type->contains('"');
}

// Each array becomes a FROM item under its own alias with its elements in column "v", and the
// value is computed for every combination: arrays of two and three elements give six rows, and one
// empty array gives none. With no arrays there is no FROM and the value is selected once.
std::string unnested_values(const S::Unnested& u) {
    std::string sql = "SELECT ";
    append_expr(sql, u.value);
    for (std::size_t i = 0; i < u.arrays.size(); ++i) {
        sql += i == 0 ? " FROM " : " CROSS JOIN ";
        // Rows a call gives are read as it gives them, arrays too, which an
        // array of them would stack into one more dimension.
        if (ir::runs_row_call(u.arrays[i].second)) {
            sql += "(SELECT ";
            append_expr(sql, u.arrays[i].second);
            sql += " AS \"v\") AS " + qi(u.arrays[i].first);
            continue;
        }
        // Each element whole, one column: a composite's attributes are not the rows' columns.
        const bool whole = schema_typed_array(u.arrays[i].second);
        // For an array a under alias x the two forms are (SELECT unnest(a) AS "v") AS "x" and
        // unnest(a) AS "x"("v"); both expose the element as "x"."v", which lets the value be
        // written without knowing which was used.
        sql += whole ? "(SELECT unnest(" : "unnest(";
        append_expr(sql, u.arrays[i].second);
        sql += whole ? ") AS \"v\") AS " : ") AS ";
        sql += qi(u.arrays[i].first);
        if (!whole) sql += "(\"v\")";
    }
    return sql;
}

// Accepts just the built-in call with one argument. Several arrays unnested side by side have no
// single array that could replace them, and a call with a schema or a template may be something
// else.
const ir::IrFunctionCall* plain_unnest(const ir::IrExpr& expr) {
    const auto* call = expr.get_if<ir::IrFunctionCall>();
    if (call == nullptr || call->name != "unnest" || call->schema || call->sql_template || call->args.size() != 1) {
        return nullptr;
    }
    return call;
}

}  // namespace

std::string emit_array_source(const ir::IrArraySource& source) {
    std::string inner;
    switch (source.kind()) {
        case S::kind_of<S::Select>: inner = select_values(source.get_if<S::Select>()->select); break;
        case S::kind_of<S::ObjectFunction>: inner = function_objects(*source.get_if<S::ObjectFunction>()->select); break;
        case S::kind_of<S::ObjectSelect>: inner = select_objects(*source.get_if<S::ObjectSelect>()->select); break;
        case S::kind_of<S::PathSelect>: inner = path_values(*source.get_if<S::PathSelect>()->path); break;
        case S::kind_of<S::Group>: inner = emit_group(*source.get_if<S::Group>()->group).sql; break;
        // The statement is written as a source of rows and a single column of them is read, so the
        // array holds that column's value for each row the statement hands back.
        case S::kind_of<S::StmtColumn>: {
            const auto& column = *source.get_if<S::StmtColumn>();
            inner = "SELECT " + qi(column.column) + " FROM (\n" + emit_dml_as_cte_source(*column.stmt) +
                    "\n) AS \"_rows\"";
            break;
        }
        case S::kind_of<S::Unnested>: inner = unnested_values(*source.get_if<S::Unnested>()); break;
        // Whatever has no case above is taken to be a RawExpr and dereferenced, so a new kind of
        // source needs its own case before this one.
        default: inner = raw_values(*source.get_if<S::RawExpr>()); break;
    }
    return "ARRAY(" + inner + ")";
}

std::optional<std::string> scalar_path_values(const ir::IrExpr& array) {
    const auto* from = array.get_if<ir::IrExpr::ArrayFromSelect>();
    const auto* walk = from != nullptr ? from->source->get_if<S::PathSelect>() : nullptr;
    const auto* scalar = walk != nullptr ? walk->path->result.get_if<ir::IrPathResult::Scalar>() : nullptr;
    // Tuples, arrays, rows and raw scalars are turned away because the caller compares the
    // selected column directly with a plain value. What is returned is the bare select, without
    // ARRAY(...).
    if (scalar == nullptr || scalar->tuple_shape || yields_array(scalar->value) || scalar->value.template is<ir::IrExpr::Row>() ||
        is_raw_scalar(scalar->value)) {
        return std::nullopt;
    }
    return path_values(*walk->path);
}

std::string unwrap_unnest_for_any(const ir::IrExpr& expr, const std::string& sql) {
    if (const auto* call = plain_unnest(expr)) return emit_expr(call->args.front());
    // A cast around the unnest applies to each element, so it moves to the array with [] added:
    // unnest(a)::int8 becomes (a)::int8[]. Anything that is no such unnest returns the caller's
    // text unchanged.
    if (const auto* cast = expr.get_if<ir::Box<ir::IrTypeCast>>()) {
        if (const auto* call = plain_unnest((*cast)->expr)) {
            std::string out = "(";
            append_expr(out, call->args.front());
            out += ")::";
            out += (*cast)->pg_type;
            out += "[]";
            return out;
        }
    }
    return sql;
}

// A tuple shape wins over the expression's own type; without one, only a column of a quoted type
// gets more than a plain scalar node.
ShapeNode aggregated_array_element(const ir::IrExpr& expr, const std::optional<ir::TupleCastShape>& tuple_shape) {
    if (tuple_shape) {
        return array_node("", 0, composite_tuple_shape("", 0, tuple_shape->type_name, tuple_shape->members));
    }
    if (const auto* column = expr.get_if<ir::IrExpr::ColumnRef>()) {
        std::string_view type = column->pg_type;
        const bool array = type.ends_with("[]");
        if (array) type.remove_suffix(2);
        // The suffix is already cut from the view, so "public"."Color"[] is looked up as
        // "public"."Color" with the array flag set. The empty check must come first, as front() on
        // an empty view is undefined.
        if (!type.empty() && type.front() == '"') {
            return enum_shape_node(QualifiedPgType{pg_quoted_to_zorva(type), array}, "", 0);
        }
    }
    return ShapeNode::Scalar{"", 0};
}

}  // namespace zorva::sql
