#pragma once
// Types told from compiled expressions. A type is a PostgreSQL type name as
// written in a cast ("int8", "text[]"); none means the type cannot be told from
// the expression, which is never an error: checks that need a type skip an
// operand without one. Pure functions: none reads the compiler's state.
#include <optional>
#include <string>
#include <string_view>

#include "core/ir/ir.hpp"
#include "core/stdlib/zorva_type.hpp"

namespace zorva::compiler {

// An untyped integer or float literal: it takes the type of what it meets and
// is "int8" / "float8" wherever a real type is needed.
inline constexpr std::string_view kIntLiteral = "__int_literal";
inline constexpr std::string_view kFloatLiteral = "__float_literal";

// The type an expression will have. The text is borrowed from the expression
// or is a constant; it lives as long as the expression is left unchanged.
std::optional<std::string_view> infer_ir_type(const ir::IrExpr& expr);

// The type of the value an expression holds, as the column type of a CTE
// holding it: arrays built by the expression are typed as arrays.
std::optional<std::string> ir_value_type(const ir::IrExpr& expr);

// The type of the elements of the array an expression yields: written out,
// sliced, gathered, read off a walk or typed; none where it cannot be told.
std::optional<std::string_view> element_ir_type(const ir::IrExpr& expr);

// Whether the expression yields an array.
bool is_array_expr(const ir::IrExpr& expr);

// A type as a schema may write it ("bool", "integer", "double precision") in
// the spelling this file tells types in ("boolean", "int4", "float8"); a type
// it has no name of comes back as written.
std::string_view own_spelling(std::string_view written);

// The literal types as real types; any other text unchanged.
std::string_view literal_sentinel_to_pg(std::string_view type) noexcept;

// Whether values of the two types may meet in an operator, an argument or a
// union: equal types, or numbers of families that mix (integers with floats
// and with numeric, but not floats with numeric).
bool types_compatible(std::string_view a, std::string_view b) noexcept;

// A number, truth value, id, date, time or duration: a value with no fields and
// no `||` of its own in PostgreSQL.
bool is_plain_scalar(std::string_view type) noexcept;

// Whether a value of type `given`, as told from an expression, may be written
// into a column declared `column` and keep its meaning: numbers widen, a text
// literal may be read as a date, a key, an enum or a JSON document, and a
// column of a type not known here (an enum, a tuple, a vector) takes what the
// server takes. Nothing becomes a text by being printed, a text is never read
// as a number, and an array and one value never stand for each other. Integers
// go into any number column; a fraction or a decimal goes into an integer column
// only through an explicit cast, which says the rounding is meant.
bool fits_column(std::string_view given, std::string_view column);

// Whether a column of the type takes a text only as a literal, which the server
// reads as the column's own type: a date or time, a key, a JSON document or a
// byte string has no assignment cast from a text the query computes.
bool reads_text_only_as_literal(std::string_view column);

// The PostgreSQL name of one of the nineteen scalar kinds (str to
// cal::date_duration); none for every other kind.
std::optional<std::string_view> scalar_kind_pg(stdlib::ZorvaType::Kind kind) noexcept;

// Whether an argument fits a parameter of a standard-library overload of the
// given kind. An argument without a type fits no scalar kind.
bool zorva_type_matches(const ir::IrExpr& argument, stdlib::ZorvaType::Kind kind);

// The type of max, min, sum or avg over elements of the given type; none for
// any other function.
std::optional<std::string_view> aggregate_result_type(std::string_view fn_name, std::string_view element_type) noexcept;

// The element type of a standard-library call that returns an array, when
// every overload of that name agrees on it.
std::optional<std::string_view> stdlib_array_element_type(const ir::IrExpr& expr);

}  // namespace zorva::compiler
