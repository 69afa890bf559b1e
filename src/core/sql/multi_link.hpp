#pragma once
// Multi-links in an object's record (an array of linked records, or one record for
// a link marked single), and the table reference of a junction.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"
#include "core/sql/shape_pointer.hpp"

namespace zorva::sql {

ColumnAndNode emit_multi_link(const ir::IrMultiLinkPointer& pointer, std::string_view outer_alias,
                              std::size_t position);

// A plain junction table by module and name, the rows of a CTE ("@cte:{}"), or
// the union of the tables an inherited junction name lists.
std::string junction_ref(std::string_view module, std::string_view table);

// ", {value} AS {name}" per link property of one junction row, NULL for a
// property without a value; empty for no names.
std::string emit_link_prop_cols(const std::vector<std::string>& names, const std::vector<ir::NamedIrExpr>& values);

}  // namespace zorva::sql
