/*
 * Writes the two levels of an ordered distinct select. Position alone ties a sort key to its
 * column, so both functions must get the same list in the same order.
 */
#include "core/sql/distinct_order.hpp"

#include "core/sql/clauses.hpp"
#include "core/sql/expr_text.hpp"

namespace zorva::sql {
namespace {

std::string key_name(std::size_t i) { return "\"_sort" + std::to_string(i) + "\""; }

}  // namespace

void append_sort_keys(std::string& sql, const std::vector<ir::IrSort>& order_by) {
    for (std::size_t i = 0; i < order_by.size(); ++i) {
        sql += ", ";
        append_expr(sql, order_by[i].expr);
        sql += " AS ";
        sql += key_name(i);
    }
}

// The list must not be empty, because ORDER BY is written regardless.
std::string order_distinct_rows(const std::string& inner, const std::vector<ir::IrSort>& order_by,
                                const std::optional<ir::IrExpr>& offset, const std::optional<ir::IrExpr>& limit) {
    std::string sql = "SELECT \"result\" FROM (\n" + inner + "\n) AS \"_distinct\"\nORDER BY ";
    for (std::size_t i = 0; i < order_by.size(); ++i) {
        if (i) sql += ", ";
        // The key's column name replaces its expression, whose row aliases are out of reach here:
        // a second descending key becomes `"_sort1" DESC`.
        append_sort_clause(sql, ir::IrSort{ir::IrExpr::RawSql{key_name(i)}, order_by[i].direction, order_by[i].nulls, std::nullopt});
    }
    append_offset_limit(sql, offset, limit);
    return sql;
}

}  // namespace zorva::sql
