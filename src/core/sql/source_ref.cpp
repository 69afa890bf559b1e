#include "core/sql/source_ref.hpp"

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/sql/context.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/multi_link.hpp"

namespace zorva::sql {

std::string_view type_module(std::string_view type_name) {
    const auto parts = schema::split_qualified_name(type_name);
    return parts ? parts->module : type_name;
}

namespace {

// The rows of a CTE correlated to a loop that the current loop row has; empty
// for a CTE correlated to none.
std::string loop_row_rows(std::string_view name) {
    const std::string* relation = context::installed_correlation(name);
    if (relation == nullptr) return {};
    const std::string quoted = qi(name);
    std::string outer_column = "_outer__";
    outer_column += name;
    return "(SELECT * FROM " + quoted + " WHERE " + quoted + "." + qi(outer_column) + " = " +
           context::loop_value(*relation) + ")";
}

}  // namespace

std::string cte_rows(std::string_view name) {
    std::string rows = loop_row_rows(name);
    return rows.empty() ? qi(name) : rows;
}

std::string cte_rows_ref(std::string_view name) {
    std::string rows = loop_row_rows(name);
    return rows.empty() ? qi(name) : rows + " AS " + qi(name);
}

std::string source_ref(const ir::IrSource& source) {
    if (const auto* cte = source.cte()) return cte_rows(cte->name);
    if (const auto* row = source.loop_row()) {
        // The compiler's row variables, NEW and OLD, are keywords of the trigger
        // function and are written as they are.
        std::string out = "(SELECT (";
        out += row->name;
        out += ").*)";
        return out;
    }
    if (const auto* fanout = source_fanout(source)) {
        return "(\n" + emit_poly_union(fanout->implementors, fanout->columns) + "\n)";
    }
    return junction_ref(source.from);
}

std::string target_ref(const ir::IrSource& source) {
    if (const auto* cte = source.cte()) return qi(cte->name);
    const auto* table = source.table();
    if (table == nullptr) error::unreachable("a data-modifying statement writes a table or a CTE's rows");
    return qn(table->module, table->name);
}

}  // namespace zorva::sql
