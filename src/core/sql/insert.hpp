#pragma once
// The texts every insert is built from: the row insert in its four forms, the
// conflict clause, the guard, the steps of an insert that also links multi-link
// targets, and the insert of one row per row of a prepared rows step (loops).
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// The written columns: the assignments whose column no rewrite sets, in order,
// then the rewrites (a rewrite wins over an assignment to the same column).
struct InsertColumns {
    std::vector<std::string> columns;  // quoted
    std::vector<const ir::IrExpr*> values;
};
InsertColumns insert_columns(const std::vector<ir::NamedIrExpr>& assignments,
                             const std::vector<ir::IrRewrite>& rewrites);
// The values' texts.
std::vector<std::string> value_texts(const InsertColumns& columns);

// Without conflict clause and RETURNING.
std::string emit_insert_row_sql(const ir::IrInsert& insert);
void emit_conflict(std::string& sql, const ir::IrConflict& conflict);
// The keys a conflict clause names: the elements of a tuple or row, else the one value.
std::vector<const ir::IrExpr*> conflict_keys(const ir::IrExpr& on);
std::string do_update_sets(const std::vector<ir::NamedIrExpr>& assignments);
// "\nWHERE {guard}" when the insert has a guard.
void append_insert_guard(std::string& sql, const ir::IrInsert& insert);
// `sql`, a loop's "INSERT INTO {target} ({columns})\n" and the select of the rows
// it proposes (before its conflict clause), made to fail, naming the object,
// where two rows propose one key of a conflict's update: the server refuses
// to update one row twice, and names none.
void propose_each_conflict_key_once(std::string& sql, const ir::IrInsert& insert,
                                    const std::vector<std::string>& columns);

// The insert's nested steps, "{name}__ids" (the row), one "{name}__ml_add_{}" per
// multi-link append reading the inserted rows, and `name` over them.
std::vector<std::string> emit_insert_multilink_ctes(const ir::IrInsert& insert, std::string_view name);

// The step `cte_name` inserting one row per row of `rows_name`, which carries
// "id" and one column per written column; "id" always comes first. A conflict's
// update reads loop values from the row proposed: its "_outer", and, for the loop
// step `own_source` when given, its "_iter".
std::string emit_insert_from_rows_cte(const ir::IrInsert& insert, std::string_view cte_name,
                                      std::string_view rows_name, std::string_view own_source = {});

}  // namespace zorva::sql
