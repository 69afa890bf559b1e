/*
 * Appends the trailing clauses of a select to text the caller is building. Each clause starts with
 * its own newline and an absent one adds nothing, so callers can chain the functions without
 * testing first. No function checks what came before it, so the order of the clauses rests with
 * the caller. A lone sort item and a list of them go through the same writer and so read alike.
 */
#include "core/sql/clauses.hpp"

#include "core/sql/expr_text.hpp"

namespace zorva::sql {

void append_filter(std::string& sql, const std::optional<ir::IrExpr>& filter) {
    if (!filter) return;
    sql += "\nWHERE ";
    append_expr(sql, *filter);
}

void append_order_by(std::string& sql, const std::vector<ir::IrSort>& order_by) {
    if (order_by.empty()) return;
    sql += "\nORDER BY ";
    append_sort_items(sql, order_by);
}

void append_offset_limit(std::string& sql, const std::optional<ir::IrExpr>& offset,
                         const std::optional<ir::IrExpr>& limit) {
    if (offset) {
        sql += "\nOFFSET ";
        append_expr(sql, *offset);
    }
    if (limit) {
        sql += "\nLIMIT ";
        append_expr(sql, *limit);
    }
}

// NoKeyUpdate with SkipLocked gives "FOR NO KEY UPDATE SKIP LOCKED". Block adds no word, since
// waiting is what PostgreSQL does by default.
void append_lock(std::string& sql, const std::optional<ir::IrLockClause>& lock) {
    if (!lock) return;
    sql += "\nFOR ";
    switch (lock->strength) {
        case ir::IrLockStrength::Update: sql += "UPDATE"; break;
        case ir::IrLockStrength::NoKeyUpdate: sql += "NO KEY UPDATE"; break;
        case ir::IrLockStrength::Share: sql += "SHARE"; break;
        case ir::IrLockStrength::KeyShare: sql += "KEY SHARE"; break;
    }
    switch (lock->wait) {
        case ir::IrLockWait::Block: break;
        case ir::IrLockWait::NoWait: sql += " NOWAIT"; break;
        case ir::IrLockWait::SkipLocked: sql += " SKIP LOCKED"; break;
    }
}

void append_sort_clause(std::string& out, const ir::IrSort& sort) {
    append_expr(out, sort.expr);
    out += sort.direction == ir::IrSortDir::Asc ? " ASC" : " DESC";
    // With no placement written, PostgreSQL puts nulls last for ASC and first for DESC.
    if (sort.nulls == ir::IrNulls::Unstated) return;
    out += sort.nulls == ir::IrNulls::First ? " NULLS FIRST" : " NULLS LAST";
}

std::string emit_sort_clause(const ir::IrSort& sort) {
    std::string out;
    append_sort_clause(out, sort);
    return out;
}

void append_sort_items(std::string& out, const std::vector<ir::IrSort>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        append_sort_clause(out, items[i]);
    }
}

}  // namespace zorva::sql
