#pragma once
// The clauses every select-like writer appends after FROM, each on a line of its
// own and always in this order: WHERE, ORDER BY, OFFSET, LIMIT, the row lock.
#include <optional>
#include <string>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

void append_filter(std::string& sql, const std::optional<ir::IrExpr>& filter);
void append_order_by(std::string& sql, const std::vector<ir::IrSort>& order_by);
void append_offset_limit(std::string& sql, const std::optional<ir::IrExpr>& offset,
                         const std::optional<ir::IrExpr>& limit);
void append_lock(std::string& sql, const std::optional<ir::IrLockClause>& lock);

// One item with its direction and null placement always written out.
std::string emit_sort_clause(const ir::IrSort& sort);
void append_sort_clause(std::string& out, const ir::IrSort& sort);
// The items joined by ", ".
void append_sort_items(std::string& out, const std::vector<ir::IrSort>& items);

// Filter, ordering, offset and limit of any statement that has them.
template <class Stmt>
void append_clauses(std::string& sql, const Stmt& s) {
    append_filter(sql, s.filter);
    append_order_by(sql, s.order_by);
    append_offset_limit(sql, s.offset, s.limit);
}

}  // namespace zorva::sql
