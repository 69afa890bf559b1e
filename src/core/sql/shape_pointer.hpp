#pragma once
// Shape pointers and single links: one pointer of an object's shape as one value
// of the object's record (never with an AS alias), with its result-shape node.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result_shape.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

using ColumnAndNode = std::pair<std::string, ShapeNode>;

// `outer_alias` is the alias of the object's row source, `position` the slot.
ColumnAndNode emit_shape_pointer(const ir::IrShapePointer& pointer, std::string_view outer_alias, std::size_t position);
ColumnAndNode emit_single_link(const ir::IrSingleLinkPointer& pointer, std::string_view outer_alias,
                               std::size_t position);

// The final select over the rows a data-modifying step returns, and its node; no
// select text for an empty returning list (the caller selects the step's columns).
struct SelectFromCte {
    ShapeNode shape;
    std::optional<std::string> sql;
};
SelectFromCte shape_select_from_cte(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& pointers,
                                    std::string_view step_name);

// A parenthesised list of a record's slots, "ROW" in front of a list of one:
// PostgreSQL reads "(x)" as x itself, not as a record of one field; "ROW()" for no
// slots. `inner` is the indent of the slots, `outer` that of the closing parenthesis.
void append_record(std::string& out, const std::vector<std::string>& slots, std::string_view inner,
                   std::string_view outer);

}  // namespace zorva::sql
