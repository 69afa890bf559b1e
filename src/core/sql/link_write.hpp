#pragma once
// Multi-link writes: junction-table steps that add, remove and clear links of the
// rows a statement wrote, read back from that statement's own step so the links
// and the rows commit or fail together.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// Any multi-link of the update is cleared, replaced, appended to or removed from.
bool has_link_changes(const ir::IrUpdate& update);

// Rows with "id" and one column per name, in the order of `names`; a side of a
// union without a name's value gives a null of its column's type in the table
// `row_type` (the junction's, when given).
std::string emit_multilink_values_inner(const ir::IrMultiLinkValues& values, const std::vector<std::string>& names,
                                        bool top, std::string_view row_type = {});

// Links every row of the step `source_name` (read under `alias`) to every value row.
// A step read back returns whole rows; with `returns_kept`, also those of links that
// were there already (a replace keeps them). `joins` follows the step in the FROM
// list: what else the values read (a loop's value for each row).
std::string emit_ml_append_cte(const ir::IrMultiLinkMutation& mutation, std::string_view source_name,
                               std::string_view alias, std::string_view cte_name, bool returns_kept = false,
                               std::string_view joins = {}, std::string_view where = {});
// Unlinks the value rows from every row of `source_name`.
std::string emit_ml_remove_cte(const ir::IrMultiLinkMutation& mutation, std::string_view source_name,
                               std::string_view alias, std::string_view cte_name);
// The condition that keeps the links a paired replace gives again out of a clear.
std::string ml_clear_exclusion(const ir::IrMultiLinkMutation* replace, std::string_view ids, std::string_view alias);

// Links each loop row of `rows_name` (its iteration value in "_outer") to the rows
// the correlated step `target_name` produced in the same iteration, with the link
// properties, which read the row `ids_name` wrote for it (under `alias`).
std::string emit_correlated_ml_append_cte(const ir::IrMultiLinkMutation& mutation, std::string_view rows_name,
                                          std::string_view target_name, std::string_view cte_name,
                                          std::string_view ids_name, std::string_view alias);

// The positions of the mutations whose values are a step, of the given lists, that
// is correlated to a loop.
std::vector<std::size_t> correlated_append_indices(const std::vector<ir::IrMultiLinkMutation>& mutations,
                                                   const std::vector<const std::vector<ir::IrCteDef>*>& ctes);

// The loop step a statement runs once per row of (`source`), and the column of
// its rows that carries the value of the loop row each was written for.
struct LoopRow {
    std::string source;
    std::string carried;
};

// The row step "{prefix}_ids" of an update with multi-link changes (the matching
// rows when it writes no column) and its junction steps "{prefix}_clr_{}",
// "{prefix}_ml_add_{}", "{prefix}_ml_rm_{}", "{prefix}_ml_rep_{}"; run once per row
// of `loop` when given.
std::vector<std::string> update_multilink_steps(const ir::IrUpdate& update, std::string_view prefix,
                                                const LoopRow* loop = nullptr);

// An update with multi-link changes as steps; the last is called `name`. Run once
// per row of the loop step `loop` when given, its rows carry that row's value in
// "_outer__{name}".
std::vector<std::string> emit_update_multilink_cte_parts(const ir::IrUpdate& update, std::string_view name,
                                                         bool with_nested,
                                                         const std::optional<std::string>& loop = std::nullopt);
// The same for an interface update, per implementor, unioned under `name`.
std::vector<std::string> emit_poly_update_multilink_ctes(const ir::IrUpdate& update, std::string_view name);

}  // namespace zorva::sql
