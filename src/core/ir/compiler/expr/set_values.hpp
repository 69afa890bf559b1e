#pragma once
// Compiled expressions that hold several values, read as arrays, and the one
// rule by which a comparison with such a set holds.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ir/ir.hpp"
#include "core/parse/ast.hpp"

namespace zorva::compiler {

// No value: the empty set, typed by a cast or not.
bool is_no_value(const ir::IrExpr& expr);

// Whether the expression is a set of values held as an array: built from rows,
// a conditional whose branches are such arrays or null (not both null), or an
// assertion that gives back the set it checked.
bool yields_array(const ir::IrExpr& expr);

// Whether the expression is the records of objects gathered into one array
// (array_agg of a type's objects or of those a walk reaches): one value, not a
// set of them.
bool gathers_objects(const ir::IrExpr& expr);

// Whether a tuple, or a tuple inside it, has an element that is a set (an
// array of objects gathered by array_agg is one value).
bool tuple_holds_set(const ir::IrExpr& value);

// The elements of a tuple, of a tuple inside it too, each in turn (the value
// itself when it is no tuple), each tuple's condition of being there dropped:
// what a value is built of where each element is one value.
void tuple_leaves(ir::IrExpr& operand, std::vector<ir::IrExpr*>& out);

// The type of one value of a set: its array type without "[]".
std::optional<std::string> set_element_type(const ir::IrExpr& set);

// A set held as an array with each of its values once.
ir::IrExpr distinct_set(ir::IrExpr set);

// A value as a set: arrays as they are, one value as an array of itself
// without the null.
ir::IrExpr as_array(ir::IrExpr expr);

// A set that holds the elements of one array as they are: that array; any
// other expression unchanged.
ir::IrExpr elements_array(ir::IrExpr set);

// `a ?? b` over two sets held as arrays: a when it has a value, else b.
ir::IrExpr first_nonempty(ir::IrExpr a, ir::IrExpr b);

// The values of a set held in an array as rows again, as a set-returning call
// gives them.
ir::IrExpr unnest_set(ir::IrExpr set);

// The array an `array_unpack` call unnests, taken out of the call; null when
// the expression is no such call.
ir::IrExpr* unpacked_array(ir::IrExpr& expr);

// The rows an expression gives as one array: an unpacked array's array, the
// rows of a set-returning call gathered, a set held as an array as it is, one
// value as an array of itself without the null. Rows that are arrays are
// refused: PostgreSQL has no array of arrays.
ir::IrExpr rows_as_array(ir::IrExpr expr);

// Rows read only where `present` holds: each set an expression that gives
// rows reads (an unpacked array, a set-returning call's rows) is read only
// then, `unnest(CASE WHEN … THEN a END)`, since CASE takes no set-returning
// call: no row at all where `present` does not hold.
void rows_only_where(const ir::IrExpr& present, ir::IrExpr& rows);

// Fails: rows that are arrays asked for as one set.
[[noreturn]] void refuse_array_rows();

// `a if c else b` where a set-returning call stands in the condition or a
// branch, which CASE does not take: for each of the condition's values, the
// chosen branch's values, as rows.
ir::IrExpr conditional_rows(ir::IrExpr condition, ir::IrExpr if_, ir::IrExpr else_);

// The same over the condition's values and the branches' sets held as arrays:
// the array of the chosen values.
ir::IrExpr chosen_per_condition(ir::IrExpr conditions, ir::IrExpr if_values, ir::IrExpr else_values);

// The array of a walk to objects as the array of their ids; any other
// expression unchanged.
void objects_by_id(ir::IrExpr& array);

// A scalar sub-select of the objects of a walk that may reach several (through
// a multi-link, a backlink, a function or a lateral step, with no limit of
// one) as the array of those objects, the form a set takes in a comparison;
// any other expression unchanged.
void object_walk_as_set(ir::IrExpr& expr);
// The same for a walk to values or objects, objects as their ids: the set a
// function that takes a whole set (enumerate, the assertions) is given.
void walk_as_set(ir::IrExpr& expr);

// The walk whose values an expression holds, when it is the array of the
// values of a multi-valued path; null otherwise.
ir::IrPathSelect* values_walk(ir::IrExpr& expr);

// The one value of a path walk instead of the array of its values; any other
// expression unchanged.
ir::IrExpr set_walk_as_scalar(ir::IrExpr expr);

// The rows of a set-returning call gathered into one array (`rows_as_set`),
// when they are arrays: the rows themselves, to read as the call gives them,
// since the array of them is one array of two dimensions. Null for any other
// set.
const ir::IrExpr* gathered_array_rows(const ir::IrExpr& set);

// A set where one value stands: its value, none for the empty set, and for
// several the server's refusal of a sub-select of more than one row.
ir::IrExpr one_value_of_set(ir::IrExpr set);

// How a comparison with a set operand holds, whatever form the set takes (the
// array of a walk, an existence test over a multi-link or a backlink):
// - `=` holds when some value is equal, `!=` when none is (it is the negation
//   of `=`); `?=` and `?!=` alike;
// - `in` and `not in` test each value of the left operand against the right
//   operand taken whole, so `x not in S` holds when no value of S is x;
// - every other comparison (ordering, like) holds when some value, or pair of
//   values, satisfies it.
struct SetComparison {
    parse::BinOpKind per_value;  // the operator applied to each value or pair
    bool negated = false;        // holds when no value satisfies `per_value`
    bool right_whole = false;    // the right operand is not taken value by value
};

// Whether a single value may be missing (SQL null): anything but a literal, an
// object's id, a column `required` knows holds a value in every row, or an
// operator, cast, negation, tuple or conditional of those alone, or `??` with
// such a side. A parameter may be missing: the caller may bind an optional one
// to nothing.
using RequiredColumn = std::function<bool(const ir::IrExpr::ColumnRef&)>;
bool may_be_missing(const ir::IrExpr& value, const RequiredColumn& required);

// A list of values without the ones that are missing.
ir::IrExpr present_elements(ir::IrExpr list);

// The values of a set literal as one array: its elements as they are when each
// is one value that is there. An element that may be missing is no element
// where it is (a null in the list left `in` without an answer for a value not
// listed, and `not in` without one for every value), and an element that is
// itself a set (a walk through a multi-link) adds its values, one by one.
ir::IrExpr set_literal_values(std::vector<ir::IrExpr> elements, const RequiredColumn& required);

// A comparison of one value with a set gives nothing where that value is
// missing, as an operator over an empty value does: `test` where `value` is
// present, else no value.
ir::IrExpr when_present(const ir::IrExpr& value, ir::IrExpr test, const RequiredColumn& required);

// Whether the rule above applies to the operator: comparisons, `like` and
// membership; not arithmetic, `and`, `or`, `??` or `++`.
bool compares_values(parse::BinOpKind op) noexcept;

// The operator that compares each value of a walk: a walk reaches values
// that are there, so `?=` of one is `=`, and a row at the end of the walk
// without the value satisfies neither (a missing value is equal to the walk
// only where the walk reaches none).
parse::BinOpKind value_by_value(parse::BinOpKind per_value) noexcept;

// The rule for `left op right` when the marked operands are sets.
SetComparison set_comparison(parse::BinOpKind op, bool left_set, bool right_set) noexcept;

// A truth value that may hold several (an array of them): true when one of
// them is; any other expression unchanged.
ir::IrExpr any_true(ir::IrExpr condition);

// The values of a set literal as the rows of one array, when there are two or
// more, or one that may be null, and each is a parameter or a literal, cast to a
// built-in scalar type or not: one `unnest` in place of a statement per value,
// which for a long literal nests deeper than the server's stack allows. A
// parameter bound to null is no value, so it gives no row (array_agg of it is
// empty, not a null); `values` is emptied. None otherwise, and the values are
// left as they were.
std::optional<ir::IrExpr> plain_values_as_rows(std::vector<ir::IrExpr>& values);

// Whether a plain value may be null: a parameter, cast or not.
bool may_be_no_value(const ir::IrExpr& expr);

// The rows of a free select over a set literal, each one value, as one row of
// the same form over an array, which leaves out the nulls as the `WHERE v IS
// NOT NULL` of several rows does; `rows` is emptied. None when
// `plain_values_as_rows` would give none, and the rows are left as they were.
std::optional<ir::IrFreeExpr> plain_rows_as_one(std::vector<ir::IrFreeExpr>& rows);

}  // namespace zorva::compiler
