#pragma once
// The parameters of a compiled query. A position that the compiler gave a
// tuple layout (a named tuple of the schema, an anonymous tuple, or an array
// of either) is matched member by member: a dict keyed by member names, an
// object carrying attributes of those names, or any iterable with one item per
// member. A value that cannot be matched raises
// zorva.exceptions.InvalidParameterTypeError naming the parameter; every
// other position goes through py_to_cached.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/shape_types.hpp"
#include "py/bind/ref.hpp"
#include "value/decoded_value.hpp"

namespace zorva::py {

// The top-level parameter being converted: refusals deep inside a value still
// name it and show all of it. `name` is empty when the position has none.
struct Argument {
    std::string_view name;
    PyObject* value;
};

// Converts `params` (any sequence but a str, in $1..$n order) position by
// position. `param_names` and `param_tuple_types` are the compiled query's;
// positions beyond them get the empty name and no layout.
std::vector<value::DecodedValue> py_params_to_cached(
    PyObject* params, std::span<const std::string> param_names,
    std::span<const std::optional<sql::ParamTupleType>> param_tuple_types);

// One value for one tuple layout: a Composite when no member has a key or
// `positional` is set, otherwise an Object keyed by the member names.
value::DecodedValue tuple_to_cached(PyObject* value, const std::vector<sql::JsonMember>& members,
                                    const std::optional<std::string>& type_name, const Argument& argument,
                                    bool positional);

// One value for a layout whose `is_array` is set: an Array of tuples.
value::DecodedValue tuple_array_to_cached(PyObject* value, const sql::ParamTupleType& layout,
                                          const Argument& argument);

// An iterable matched to the members by position.
std::vector<value::DecodedValue> positional_members(PyObject* value, const std::vector<sql::JsonMember>& members,
                                                    const std::optional<std::string>& type_name,
                                                    const Argument& argument, bool positional);

// The layout as messages show it: its type name, or "tuple<a: …, …>".
std::string describe_tuple_type(const std::vector<sql::JsonMember>& members,
                                const std::optional<std::string>& type_name);

// Raises InvalidParameterTypeError "invalid input for query argument
// $<name>: <repr of the value> (<reason>)" and throws Raised.
[[noreturn]] void refuse(const Argument& argument, std::string_view reason);

}  // namespace zorva::py
