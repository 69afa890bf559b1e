#pragma once
// The types of arithmetic: what an operator over two typed operands yields,
// which date and time operands it accepts, and true division of integers.
#include <optional>
#include <string_view>

#include "core/ir/ir.hpp"

namespace zorva::compiler {

// The type of `a op b` for the seven arithmetic operators; none for any other
// operator and for pairs arithmetic does not type (text, an interval times a
// number, a date plus an integer, a float with numeric).
std::optional<std::string_view> arithmetic_result_type(parse::BinOpKind op, std::string_view a,
                                                       std::string_view b) noexcept;

// Whether `a op b` adds or subtracts an interval and a date or time type,
// which the type check lets through although the types differ.
bool datetime_arithmetic_compatible(parse::BinOpKind op, std::string_view a, std::string_view b) noexcept;

// The left operand of `left op right`, cast to float8 when `/` divides two
// integers, so that 7 / 2 is 3.5 as the query language has it.
ir::IrExpr true_division_operand(parse::BinOpKind op, ir::IrExpr left, const ir::IrExpr& right);

// The operator node `left op right`. PostgreSQL has no remainder of floats: `%`
// with a float operand is taken in numeric (a float through its shortest text)
// and cast back to float8, its sign the dividend's as with every remainder
// (-2.5 % 2 is -0.5).
ir::IrExpr operator_node(parse::BinOpKind op, ir::IrExpr left, ir::IrExpr right);

// An argument made of integer literals whose value is -2147483648, cast to
// int8: PostgreSQL keeps it an int4, whose abs overflows, where the language's
// integer is an int64. Any other argument as it is.
ir::IrExpr least_int4_as_int8(ir::IrExpr argument);

}  // namespace zorva::compiler
