#pragma once
// One stored column of an object's shape: its text in the record and its node.
#include <cstddef>
#include <string_view>

#include "core/ir/ir.hpp"
#include "core/sql/shape_pointer.hpp"

namespace zorva::sql {

// Tuples are read as they are, enum-like user types as text, everything else cast
// to its own type; an empty `table_alias` leaves the column unqualified.
ColumnAndNode emit_scalar(const ir::IrScalarPointer& pointer, std::string_view table_alias, std::size_t position);

}  // namespace zorva::sql
