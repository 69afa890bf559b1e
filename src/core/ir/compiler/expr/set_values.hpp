#pragma once
// Compiled expressions that hold several values, read as arrays.
#include <optional>
#include <vector>

#include "core/ir/ir.hpp"
#include "core/parse/ast.hpp"

namespace zorva::compiler {

// Whether the expression is an array built from rows, or a conditional whose
// branches are such arrays or null (not both null).
bool yields_array(const ir::IrExpr& expr);

// A value as a set: arrays as they are, one value as an array of itself
// without the null.
ir::IrExpr as_array(ir::IrExpr expr);

// `a ?? b` over two sets held as arrays: a when it has a value, else b.
ir::IrExpr first_nonempty(ir::IrExpr a, ir::IrExpr b);

// The array an `array_unpack` call unnests, taken out of the call; null when
// the expression is no such call.
ir::IrExpr* unpacked_array(ir::IrExpr& expr);

// The array of a walk to objects as the array of their ids; any other
// expression unchanged.
void objects_by_id(ir::IrExpr& array);

// The walk whose values an expression holds, when it is the array of the
// values of a multi-valued path; null otherwise.
ir::IrPathSelect* values_walk(ir::IrExpr& expr);

// The one value of a path walk instead of the array of its values; any other
// expression unchanged.
ir::IrExpr set_walk_as_scalar(ir::IrExpr expr);

// A comparison whose one operand holds the values of a multi-valued path (an
// array), for every operator but = and != (whose set form is `in`): true when
// some value satisfies it. For `in` and `not in` only the left operand counts,
// the right one being the set tested against. None when the form does not
// apply; then both operands are left as they were.
std::optional<ir::IrExpr> some_value_comparison(ir::IrExpr& left, parse::BinOpKind op, ir::IrExpr& right);

// A truth value that may hold several (an array of them): true when one of
// them is; any other expression unchanged.
ir::IrExpr any_true(ir::IrExpr condition);

// The values of a set literal as the rows of one array, when there are two or
// more and each is a parameter or a literal, cast to a built-in scalar type or
// not: one `unnest` in place of a statement per value, which for a long literal
// nests deeper than the server's stack allows. The rows are the values as they
// are, nulls included; `values` is emptied. None otherwise, and the values are
// left as they were.
std::optional<ir::IrExpr> plain_values_as_rows(std::vector<ir::IrExpr>& values);

// The rows of a free select over a set literal, each one value, as one row of
// the same form over an array, which leaves out the nulls as the `WHERE v IS
// NOT NULL` of several rows does; `rows` is emptied. None when
// `plain_values_as_rows` would give none, and the rows are left as they were.
std::optional<ir::IrFreeExpr> plain_rows_as_one(std::vector<ir::IrFreeExpr>& rows);

}  // namespace zorva::compiler
