#include "core/sql/scalar_union.hpp"

#include "core/sql/cte_source.hpp"

namespace zorva::sql {

std::string emit_scalar_union(const std::vector<ir::IrStmt>& stmts) {
    std::string parts;
    for (std::size_t i = 0; i < stmts.size(); ++i) {
        if (i) parts += "\nUNION ALL\n";
        parts += "SELECT \"v\" FROM (\n";
        parts += emit_dml_as_cte_source(stmts[i]);
        parts += "\n) AS \"_u";
        parts += std::to_string(i);
        parts += '"';
    }
    return "SELECT ROW(v) AS result, v FROM (\n" + parts + "\n) AS _scalar";
}

}  // namespace zorva::sql
