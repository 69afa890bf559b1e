#pragma once
// Array sources: the rows of a sub-select, a path, a function or a table used as
// one array value, written as ARRAY(...) around a sub-select.
#include <optional>
#include <string>

#include "common/result_shape.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

std::string emit_array_source(const ir::IrArraySource& source);

// The text to put inside ANY(...) or ALL(...) for the right operand of `in`:
// unnest(a) compares against a itself. `sql` is the operand's rendered text.
std::string unwrap_unnest_for_any(const ir::IrExpr& expr, const std::string& sql);

// The select of a walk's values that an array `array` is made of, where they are
// scalars (no arrays, records or objects): `x NOT IN (…)` over it is `x <>
// ALL(ARRAY(…))`, the same answer for a missing value on either side, which the
// server hashes once where it compared each row with every element of the array.
// None for any other array.
std::optional<std::string> scalar_path_values(const ir::IrExpr& array);

// The node of one element of the array a path select builds from an array-valued
// scalar result.
ShapeNode aggregated_array_element(const ir::IrExpr& expr, const std::optional<ir::TupleCastShape>& tuple_shape);

}  // namespace zorva::sql
