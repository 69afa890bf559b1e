#pragma once
// What a call needs to know of the standard library's overloads: the namespace
// a call belongs to, parameter counts, which overloads aggregate, and the texts
// that describe overloads and arguments in messages. Pure functions over the
// registry; none reads the compiler's state.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"
#include "core/parse/ast.hpp"
#include "core/stdlib/fn_descriptor.hpp"

namespace zorva::compiler {

// The namespace of a call: the module written, or "std" when none was.
std::string_view effective_namespace(const std::optional<std::string>& module) noexcept;
// A call of the standard library's own namespace: no module, or exactly "std".
bool is_std_call(const parse::FunctionCall& call) noexcept;

// Positional parameters have no default; keyword parameters have one.
std::size_t positional_count(const stdlib::FnDescriptor& fn) noexcept;
std::size_t keyword_count(const stdlib::FnDescriptor& fn) noexcept;
// Whether `count` positional arguments fit the overload's positional
// parameters (a variadic one may take none).
bool accepts_positional(const stdlib::FnDescriptor& fn, std::size_t count) noexcept;

// Carried out by a PostgreSQL function called by its name.
bool is_pg_function(const stdlib::FnDescriptor& fn) noexcept;
// The PostgreSQL function of the first plain-function overload taking a set;
// none when the name has no such overload.
std::optional<std::string_view> aggregate_sql_name(std::string_view ns, std::string_view name);
// The PostgreSQL aggregate `sql_name` over values of the given type: max and
// min of truth values are bool_or and bool_and, which PostgreSQL has instead.
std::string_view aggregate_of_values(std::string_view sql_name, std::optional<std::string_view> element_type) noexcept;
// The first overload of one parameter, else the first overload; none when the
// name has no overloads.
const stdlib::FnDescriptor* one_param_overload(std::string_view ns, std::string_view name);
// Of `overloads`, the first whose first parameter is a set of `element` (an
// untyped literal counting as the type it becomes), else the first such set
// `element` fits; none when the element's type is unknown or fits none.
const stdlib::FnDescriptor* set_overload_for(std::span<const stdlib::FnDescriptor* const> overloads,
                                             std::optional<std::string_view> element);

// A standard-library function every overload of which returns rows.
bool returns_rows(const parse::FunctionCall& call);
// A standard-library function whose first parameter takes a set: an aggregate.
bool takes_set_first(const parse::FunctionCall& call);
// Whether `e` is, or holds as an operand read value by value, an expression
// `leaf` takes: through casts, `-` and `not`, fields of each row
// (`array_unpack(a).city`), one-value calls and operators, but not the set `in`
// tests whole or what an aggregate takes.
bool operand_holds(const parse::Expr& e, const std::function<bool(const parse::Expr&)>& leaf);
// Whether an expression gives rows of its own: a set-returning call, or a cast,
// an operator or a one-value call over one (`<int64>json_array_unpack(j)`,
// `str_upper(array_unpack(a))`), which PostgreSQL runs once per row it gives.
bool holds_row_call(const parse::Expr& e);
// The same, or a sub-select read value by value (`User.age + (select Post.views)`):
// whether the expression gives rows of its own beside a type's objects.
bool holds_rows(const parse::Expr& e);

// An aggregate whose every overload takes a set of one scalar type (sum, mean,
// all, any), given values the text tells are of none of those types, or one of
// ordered values (min, max) given JSON values: the message of a call no
// overload takes, where the server would refuse the SQL.
std::optional<std::string> set_of_other_type(const parse::FunctionCall& call);

// A call of the standard library every overload of which gives rows that are
// arrays (re_match_all): gathered into one array they would be one array of
// two dimensions, which no comparison reads value by value.
bool gives_array_rows(const parse::Expr& e);

// "1 or 2 argument(s)", or "at least N argument(s)" when one is variadic.
std::string describe_arities(std::span<const stdlib::FnDescriptor* const> overloads);
// "(str)", "(array<any>, inc_lower := bool)": one per overload.
std::vector<std::string> describe_signatures(std::span<const stdlib::FnDescriptor* const> overloads);
// The inferred type of each argument, "?" when it cannot be told.
std::vector<std::string> describe_args(std::span<const ir::IrExpr> args);

}  // namespace zorva::compiler
