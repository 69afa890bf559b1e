#pragma once
// The SQL of aggregates whose rows are the elements of an array, and the value
// an aggregate must have over no rows at all. Pure functions; none reads the
// compiler's state.
#include <optional>
#include <string>
#include <string_view>

#include "core/ir/ir.hpp"

namespace zorva::compiler {

// What the query-language aggregate `name` gives over no rows: "0" for sum,
// "false" for any, "true" for all, "'{}'" for array_agg; none for the others.
std::optional<std::string_view> aggregate_over_nothing_sql(std::string_view name) noexcept;
// coalesce(expr, default) when `name` has a value over no rows, else `expr`.
ir::IrExpr aggregate_over_nothing(std::string_view name, ir::IrExpr expr);
// Whether the query-language aggregate `name` has no value over no rows: any
// but count and those with a value above (min, max, mean, …).
bool none_over_nothing(std::string_view name) noexcept;

// An aggregate of integers that PostgreSQL types otherwise than the language
// declares: the mean and the sample or population statistics (avg, var_samp,
// stddev_pop, …), numeric there, are float64; the sum of int8, numeric there,
// is int64. `value`, that aggregate over elements of type `element`, cast to
// the declared type then; else as it is.
ir::IrExpr as_declared_aggregate(std::string_view sql_name, std::optional<std::string_view> element, ir::IrExpr value);

// `sql_name(arg)`, a plain call of the aggregate.
ir::IrExpr aggregate_call(std::string_view sql_name, ir::IrExpr arg);
// The aggregate `name` resolved to, made to take each value of its argument
// once (`count(DISTINCT x)`); fails where it is no plain SQL aggregate.
void aggregate_distinct(ir::IrExpr& aggregate, std::string_view name);
// The aggregate over the elements of an array value, with the default of
// `name` (or NULL) for an empty or null array.
ir::IrExpr aggregate_over_array(std::string_view sql_name, std::string_view name, ir::IrExpr array);
// The aggregate over the elements of the array of a path select; the caller
// puts the default around it.
ir::IrExpr aggregate_over_rows(std::string_view sql_name, ir::IrExpr array);
// `aggregate`, an aggregate call over the column "_s"."v", over the elements of
// `array`, with the default of `name` (or NULL) for none; typed `result_type`.
ir::IrExpr aggregate_over_elements(std::string_view name, ir::IrExpr aggregate, ir::IrExpr array,
                                   std::optional<std::string> result_type);
// `aggregate`, an aggregate call over the column "_s"."v", over `value` as the
// one row it is, none where it is missing, with the default of `name` (or
// NULL) then; typed `result_type`.
ir::IrExpr aggregate_over_one_value(std::string_view name, ir::IrExpr aggregate, ir::IrExpr value,
                                    std::optional<std::string> result_type);
// bool_or (any) or bool_and (all) over the elements of an array of truth
// values; false or true for none.
ir::IrExpr quantifier_over_tests(bool any, ir::IrExpr tests);
// bool_or or bool_and of `predicate` over the elements of `array`, which the
// predicate reads as the column "_unnested"."v".
ir::IrExpr quantifier_over_unnested(bool any, ir::IrExpr predicate, ir::IrExpr array);
// The same over the rows of a set-returning call, each row one value also where
// it is an array (which unnest would flatten into its elements).
ir::IrExpr quantifier_over_call_rows(bool any, ir::IrExpr predicate, ir::IrExpr rows);
// bool_or or bool_and of `predicate` over every pair of an element of `left`
// and one of `right`, which it reads as "_l"."v" and "_r"."v".
ir::IrExpr quantifier_over_pairs_of(bool any, ir::IrExpr predicate, ir::IrExpr left, ir::IrExpr right);

}  // namespace zorva::compiler
