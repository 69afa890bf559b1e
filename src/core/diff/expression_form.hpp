#pragma once
// Whether two texts of one SQL expression (a column default, a check constraint's condition)
// say the same: the text the export writes, and the one the catalogue prints back for what the
// server stored of it. The server stores the expression as its parser and analysis make it, and
// the catalogue prints that in its own words; the form here is made the same way from either
// text, so that both come to one form exactly when the server stores one expression for them:
// - the tree as the grammar reads it (sql_expression.hpp): parentheses only group, a minus
//   before a numeric constant is the constant's (-(2) is -2, -0 is 0);
// - each constant a value of its type, printed as that type prints it: an integer that fits 32
//   bits is an integer, a larger one a bigint, any other number a numeric (1.50e1 is 15.0);
//   '-7'::integer is that integer; a string or NULL takes the type its context gives it;
// - a cast to the type its operand already has is no cast; a cast of a string constant is a
//   constant of that type; a minus over a constant of a number type is the negated constant
//   (the catalogue prints -(1.5::numeric) as (- 1.5), which reads back as -1.5);
// - the casts the server adds are added: for an operator or function on the number types, the
//   casts its candidate selection implies ((n % 3) on a bigint n is (n % (3)::bigint)); for the
//   values of a CASE, COALESCE, GREATEST, LEAST or ARRAY[…], the casts to their common type; an
//   IN list is = ANY over an array of its values without columns, ORed with a comparison for
//   each value with one (or, for rows, their columns' comparisons).
// Where the types are not known (a function or column whose type is not known here), the server
// may have added a cast, or dropped one to the type a value already has, which the text does
// not say: there, and only there, a cast on one side is passed over when it is one the server
// makes by itself (or the operand's type is not known), and a string constant is the same as a
// constant of a type that reads it as the same value.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/diff/db_state.hpp"

namespace zorva::diff {

// The form of an expression over a table of these columns, as text; none for text that is no
// expression the form reads (it then compares as written).
std::optional<std::string> expression_form(std::string_view sql, std::span<const DbColumn> columns = {});

// True when the texts are equal, or both have a form and the forms are the same expression.
bool same_expression(std::string_view a, std::string_view b, std::span<const DbColumn> columns = {});

}  // namespace zorva::diff
