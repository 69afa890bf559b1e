#pragma once
// For loops written set-based: the iterator becomes rows with the loop value in
// "v" (an inner loop's also carry the outer value in "_outer"), a loop with an
// insert body gets a rows step with each iteration's pre-generated id, and a
// top-level loop with an update body becomes one statement.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/sql_output.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

// The loop rows under `name`: first as a FROM item, then as a step definition.
std::pair<std::string, std::string> emit_for_iterator(const ir::IrForIterator& iterator, std::string_view name);

// The rows of `loop` under `name`, as `emit_for_iterator` writes them; when a step
// of its body runs once per iteration and is joined back to it by the loop value,
// a value the rows hold twice fails the statement (the join would give each of its
// iterations the rows of both).
std::pair<std::string, std::string> emit_for_source(const ir::IrFor& loop, std::string_view name);

// A read body of a loop over the rows `source` as it runs for each of them. A body
// that reads no value of the loop is planned once and its rows reused for every
// iteration, so a volatile call in it (random(), uuidv4()) gave one value for all;
// such a body is wrapped in a select whose limit of no rows reads the loop's row (a
// filter would be moved out of the body), which makes it run anew for each.
// `reads_loop` says whether the body reads a value of the loop, as reads_loop_value
// finds it in the IR; a body that reads one runs per row already.
std::string each_iteration(std::string body, std::string_view source, bool reads_loop);

// Whether a loop's body (a statement or a select, with the steps written inside
// it) reads a value of the loop `var`, by its IR: a string literal that spells
// the loop's rows reads nothing.
bool reads_loop_value(std::string_view var, const ir::IrStmt& body, const std::vector<ir::IrCteDef>& ctes);
bool reads_loop_value(std::string_view var, const ir::IrSelect& body, const std::vector<ir::IrCteDef>& ctes);

// An inner loop's rows under `name`, one per pair of an outer value ("_outer") and
// an inner value ("v"), `outer` being the outer loop's rows.
std::string emit_nested_for_iterator(const ir::IrForIterator& iterator, std::string_view name,
                                     std::string_view outer);

// One row per iteration over `source`: the id its object will get, `outer_value`
// as "_outer", `own_value` (when given) as "_iter", the insert's column values
// (reads of other loops' variables read `outer_value`), filtered by the guard.
std::string emit_iteration_rows_cte(const ir::IrInsert& insert, std::string_view rows_name, std::string_view source,
                                    std::string_view outer_value, std::string_view own_value = {});

// The statement of a top-level loop whose body is an update.
SqlOutput emit_for_update(const ir::IrUpdate& update, std::string_view loop_name, const std::string& source_definition,
                          const std::vector<ir::IrCteDef>& ctes, const std::vector<ir::IrCteDef>& body_ctes);

// The column and value texts a loop's insert writes; with no column at all it
// writes the id from the type's default, since PostgreSQL has no empty column list.
struct LoopInsertColumns {
    std::vector<std::string> columns;
    std::vector<std::string> values;
    std::vector<const ir::IrExpr*> exprs;  // the values' expressions (none for the id)
};
LoopInsertColumns loop_insert_columns(const ir::IrInsert& insert);

// The id expression of a new object of the insert's type.
std::string id_default(const ir::IrInsert& insert);

// The loop rows that no iteration reads: an empty literal list.
bool is_empty_values(const ir::IrForIterator& iterator);

}  // namespace zorva::sql
