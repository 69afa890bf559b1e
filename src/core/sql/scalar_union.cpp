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
    // A statement of one value gives its row even when the value is missing, which a union
    // of sets does not hold.
    return "SELECT ROW(v) AS result, v FROM (\n" + parts + "\n) AS _scalar\nWHERE v IS DISTINCT FROM NULL";
}

}  // namespace zorva::sql
