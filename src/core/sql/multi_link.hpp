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

// The record of a linked object: its `__type__`, its shape's columns, then
// the link properties read from the junction row; with the nodes of its slots.
struct LinkedRecord {
    std::vector<std::string> slots;
    std::vector<ShapeNode> nodes;
};
LinkedRecord linked_record(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& shape,
                           const std::vector<ir::IrLinkProp>& link_properties);

// Where a link's objects are read ("FROM ...") and how they meet the owner row.
struct LinkJoin {
    std::string from;
    std::string where;
};
LinkJoin link_join(const ir::IrMultiLinkJoin& join, const ir::IrSource& target, std::string_view outer_alias);

// A junction table, the rows of a CTE, a junction as a statement leaves it, or
// the union of the tables of an inherited junction.
std::string junction_ref(const ir::IrSource::From& junction);

// A link property of the junction row under the alias "jt", and its key in the
// object: "@" and the name.
std::string link_prop_column(std::string_view name);
std::string link_prop_key(std::string_view name);

// ", {value} AS {name}" per link property of one junction row, NULL for a
// property without a value (of the column's type in the table `row_type`, when
// given); empty for no names.
std::string emit_link_prop_cols(const std::vector<std::string>& names, const std::vector<ir::NamedIrExpr>& values,
                                std::string_view row_type = {});

}  // namespace zorva::sql
