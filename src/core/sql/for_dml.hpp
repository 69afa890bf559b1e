#pragma once
// A loop that writes, bound by `with` (or hoisted): a chain of steps at the level
// of the statement's WITH list, the loop rows, the writes of all iterations at
// once in "{name}__ids", their junction steps, the binding's own step and its
// outbox steps.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// `outer`: the enclosing loop's rows the binding is correlated to.
std::vector<std::string> emit_for_dml_ctes_within(const ir::IrFor& loop, std::string_view name,
                                                  const std::optional<std::string>& outer);

// The step of a binding correlated to a loop, over the rows `ids` wrote from the
// rows step `rows`: each row with the loop value it was written for in
// "_outer__{name}", as every correlated step shows it; ids that `unless conflict`
// skipped are not shown. An existing row a conflict's `else` returns (keeping
// its own id) is matched to its rows row by the conflict's target columns.
std::string correlated_binding_step(std::string_view name, std::string_view ids, std::string_view rows,
                                    const std::optional<ir::IrConflict>& conflict = std::nullopt);

// The junction steps "{prefix}__ml_add_{}" of a loop's insert: an append of a step
// correlated to the loop (at a position in `correlated`) links each rows-step row
// to that step's rows of its own iteration, any other links the written rows; one
// whose values read the variable of the loop step `source` (when given) reads the
// value of each row's own iteration, which its rows-step row carries. In a loop
// `enclosed` in another, whose rows step carries the enclosing loop's value in
// "_outer" and its own in "_iter", one whose values read either loop's variable
// reads both so.
std::vector<std::string> loop_append_steps(const ir::IrInsert& insert, const std::vector<std::size_t>& correlated,
                                           std::string_view ids, std::string_view rows, std::string_view prefix,
                                           std::string_view source = {}, bool enclosed = false);

// Whether the link values or the conflict updates of a loop's insert read the
// variable of the loop step `source`, or its link values the rows of a step run once
// per iteration: the insert then runs from a rows step.
bool reads_loop_value(const ir::IrInsert& insert, std::string_view source);
// Whether they read the variable of any loop, or such rows.
bool reads_a_loop_value(const ir::IrInsert& insert);

// Links each row of `rows` to the id in its column `value_column`; a link already
// there is kept. Returns the whole rows it adds when the append is read back.
std::string emit_for_ml_append_cte(const ir::IrMultiLinkMutation& append, std::string_view rows,
                                   std::string_view step_name, std::string_view value_column);
// Runs the insert once per row of `rows`, with the id pre-generated there;
// returning the whole rows when `whole_rows`, else their ids.
std::string emit_for_nested_insert_cte(const ir::IrInsert& insert, std::string_view rows, std::string_view source,
                                       std::string_view step_name, std::string_view new_id_column, bool whole_rows);

// An append-only update over a loop: the step `ids_name`, one row per pair of
// updated object and loop value ("_iter"), with a new id "_new_{}" per append
// whose per-iteration insert makes the linked object.
std::string for_append_ids_step(const ir::IrUpdate& update, std::string_view ids_name, std::string_view source);
// Its steps "{prefix}_ml_ins_{}" and "{prefix}_ml_add_{}".
std::vector<std::string> for_append_steps(const ir::IrUpdate& update, std::string_view ids_name,
                                          std::string_view prefix, std::string_view source);

}  // namespace zorva::sql
