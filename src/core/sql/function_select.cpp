/*
 * Writes a select over a set-returning schema function, either as a full statement of object
 * records or as the plain rows of a WITH step. Both forms read the same FROM item, the call under
 * the select's alias, and the record reads its columns through that alias. The statement takes its
 * slots and its shape nodes from one object_record call, so the two must be used together.
 */
#include "core/sql/function_select.hpp"

#include "common/sql_quote.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/distinct_order.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/shape_pointer.hpp"

namespace zorva::sql {
namespace {

std::string from_item(const ir::IrFunctionSelect& select) {
    return schema_function_call(select.fn_module, select.fn_name, select.fn_args) + " AS " + qi(select.alias);
}

}  // namespace

std::string schema_function_call(std::string_view module, std::string_view name, const std::vector<ir::IrExpr>& args) {
    std::string out = pg_schema(module);
    out += '.';
    out += qi(name);
    out += '(';
    // With no arguments the parentheses still stand: without them PostgreSQL would read the name
    // in FROM as a table.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        append_expr(out, args[i]);
    }
    out += ')';
    return out;
}

SqlOutput emit_function_select(const ir::IrFunctionSelect& select) {
    // A polymorphic function's rows name their own concrete type.
    auto [slots, nodes] = object_record(
        select.polymorphic ? qi(select.alias) + ".\"__type__\"" : type_disc(select.type_name), select.shape,
        select.alias);

    // PostgreSQL sorts SELECT DISTINCT only by selected expressions. The sort keys are then
    // selected beside the record, and order, offset and limit go to order_distinct_rows, which
    // leaves just the filter to append here.
    const bool keyed = orders_distinct_rows(select.distinct, select.order_by);
    std::string sql = "SELECT ";
    if (select.distinct) sql += "DISTINCT ";
    append_record(sql, slots, "    ", "");
    sql += " AS result";
    if (keyed) append_sort_keys(sql, select.order_by);
    sql += "\nFROM ";
    sql += from_item(select);
    if (keyed) {
        append_filter(sql, select.filter);
        sql = order_distinct_rows(sql, select.order_by, select.offset, select.limit);
    } else {
        append_clauses(sql, select);
    }
    return {std::move(sql), std::nullopt,
            object_node("", select.type_name, 0, Cardinality::Many, std::move(nodes), select.shape)};
}

std::string emit_function_select_step(const ir::IrFunctionSelect& select) {
    // The rows of a type with subtypes are read with their concrete type: a
    // polymorphic function returns it, any other returns the one it declares.
    std::string sql = "    SELECT ";
    // A polymorphic function's rows already hold this column; adding it there too would make later
    // reads of the name ambiguous.
    if (!select.polymorphic) sql += type_disc(select.type_name) + " AS \"__type__\", ";
    sql += "* FROM " + from_item(select);
    append_clauses(sql, select);
    return sql;
}

}  // namespace zorva::sql
