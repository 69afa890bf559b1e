#include "core/sql/source_ref.hpp"

#include "common/sql_quote.hpp"
#include "core/sql/context.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/multi_link.hpp"

namespace zorva::sql {

std::string_view type_module(std::string_view type_name) {
    const auto at = type_name.find("::");
    return at == std::string_view::npos ? type_name : type_name.substr(0, at);
}

std::string source_ref(const ir::IrSource& source) {
    const std::string_view table = source.table;
    if (table.size() >= 5 && table.starts_with("@cte:")) {
        const std::string_view name = table.substr(5);
        const std::string quoted = qi(name);
        const std::string* relation = context::installed_correlation(name);
        if (relation == nullptr) return quoted;
        std::string outer_column = "_outer__";
        outer_column += name;
        return "(SELECT * FROM " + quoted + " WHERE " + quoted + "." + qi(outer_column) + " = " + qi(*relation) +
               ".\"v\")";
    }
    if (table.size() >= 5 && table.starts_with("@row:")) {
        // The compiler's row variables, NEW and OLD, are keywords of the trigger
        // function and are written as they are.
        std::string out = "(SELECT (";
        out += table.substr(5);
        out += ").*)";
        return out;
    }
    if (const auto* fanout = source_fanout(source)) {
        return "(\n" + emit_poly_union(fanout->implementors, fanout->columns) + "\n)";
    }
    return junction_ref(type_module(source.type_name), table);
}

std::string target_ref(const ir::IrSource& source) {
    const std::string_view table = source.table;
    if (table.size() >= 5 && table.starts_with("@cte:")) return qi(table.substr(5));
    return qn(type_module(source.type_name), table);
}

}  // namespace zorva::sql
