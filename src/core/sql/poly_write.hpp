#pragma once
// Deletes and updates of an interface, whose objects live in its implementors'
// tables: one step per implementor table and one step that unions their rows,
// each with its type name in "__type__".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// `loop`: the loop step the statement runs once per row of (joined to each
// implementor's statement), whose value each row then carries in
// "_outer__{name}"; none for a statement run once.
std::vector<std::string> emit_poly_delete_dml_ctes(const ir::IrDelete& del, std::string_view name,
                                                   const std::optional<std::string>& loop = std::nullopt);
// Without multi-link changes.
std::vector<std::string> emit_poly_update_dml_ctes(const ir::IrUpdate& update, std::string_view name,
                                                   const std::optional<std::string>& loop = std::nullopt);

// One implementor's part of the final select of a top-level interface delete or
// update: a record of its type name and the id of each row of its step `step`,
// read under "_r{position}".
std::string poly_row_arm(const ir::IrPolyImplementor& implementor, std::string_view step, std::size_t position);

// A copy of the update aimed at one implementor's table, its junction tables
// renamed after that table.
ir::IrUpdate concrete_poly_update(const ir::IrUpdate& update, const ir::IrPolyImplementor& implementor);

}  // namespace zorva::sql
