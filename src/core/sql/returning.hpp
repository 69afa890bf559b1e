#pragma once
// What a data-modifying statement returns when its own rows are the result: one
// column `result`, a record whose slot 0 is the type name.
#include <optional>
#include <string>
#include <vector>

#include "common/result_shape.hpp"
#include "core/ir/ir.hpp"
#include "core/sql/shape_build.hpp"

namespace zorva::sql {

struct ReturningShape {
    ShapeNode shape;                    // Scalar for an empty list
    std::optional<std::string> clause;  // "\nRETURNING (...) AS result"; none for an empty list
};
// `qualify`: the columns are read under the target's alias.
ReturningShape emit_returning_shape(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& returning,
                                    bool qualify);

// The returned record under `alias`: its slots (the loop and multi-link forms read
// them from a step) and its pointer nodes.
ObjectRecord returning_record(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& returning,
                              std::string_view alias);
std::vector<std::string> returning_slots(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& returning,
                                         std::string_view alias);

}  // namespace zorva::sql
