#pragma once
// Row decoding along the result shape: a row's decoded value, walked with the
// compiled query's shape, becomes a Value tree with named fields, type names,
// enums, groups and search hits. Decoding never fails on data: a missing
// field, a field of the wrong kind or a null record becomes Null or an empty
// list. Only a shape the compiler never writes (a pointer of a kind that
// cannot stand in an object, a member layout mixing keyed and keyless members)
// throws std::logic_error, which ends the operation as an internal error.
// Pure functions; they run on the thread that renders the rows.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/value.hpp"
#include "common/result_shape.hpp"
#include "common/shape_types.hpp"
#include "value/decoded_value.hpp"

namespace zorva::client {

// Without `at`, every node reads its value at its own position inside `value`.
// With it, `value` is the node's own value (Object and Tuple nodes), or the
// record in which the node reads position `at` (Scalar, Array, Enum and
// NamedTuple nodes); the other kinds ignore it.
Value decode_inner(const sql::ShapeNode& node, const value::DecodedValue& value, std::optional<std::size_t> at);

// A decoded value without any shape: composites become tuples, JSON objects
// objects, JSON numbers floats (NaN when the text reads as none).
Value cached_to_value(const value::DecodedValue& value);

// A tuple value held as JSON: an object keyed by the members' keys, or an
// array by position; without a layout, the value as it is.
Value decode_json_tuple(const value::DecodedValue& value, const std::optional<std::string>& type_name,
                        const std::optional<std::vector<sql::JsonMember>>& members);
Value decode_json_member(const value::DecodedValue& value, const sql::JsonMember& member);

// An enum type's name in the `module::Name` form: PostgreSQL's schema "public"
// is the module "default" ("public::Mood" gives "default::Mood"); any other
// name comes back unchanged.
std::string pg_schema_qualified_to_zorva(std::string_view name);

}  // namespace zorva::client
