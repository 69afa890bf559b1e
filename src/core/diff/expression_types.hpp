#pragma once
// How PostgreSQL types the parts of an expression where it stores one: which built-in operator
// or function it takes for arguments of given types, and so to which types it casts them
// (2 + 1.5 is (2)::numeric + 1.5; the catalogue prints such casts), and which type the values of
// a CASE, a COALESCE or an ARRAY[…] share. Types are named as format_type names them.
//
// Only what is known for sure is answered: the candidate selection runs over the operators and
// functions of the number types, where a selection over these is the server's own; for other
// types an operator or function is known only where one takes exactly the given types.
// Everything else has no answer, and the caller then knows nothing of the casts there.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::diff {

// The type of a string or NULL constant before its context gives it one.
inline constexpr std::string_view kUnknownType = "unknown";

// A type's name without its modifier ("numeric(10,2)" is numeric, "timestamp(3) with time
// zone" timestamp with time zone, bpchar character); an array's is its element's with "[]".
std::string base_type(std::string_view type);

// Whether the server casts a value of one (base) type to the other by itself where a call or an
// operator needs it. An untyped constant takes any type.
bool casts_implicitly(std::string_view from, std::string_view to);

struct Signature {
    std::vector<std::string> arguments;
    std::string result;
};

// The operator `name` (one argument: a prefix operator) the server takes for arguments of these
// base types (kUnknownType for an untyped constant, empty for a type not known); none where it
// is not known.
std::optional<Signature> operator_signature(std::string_view name, std::span<const std::string> arguments);

// The same for a function called `name` (as the catalogue prints it: no schema).
std::optional<Signature> function_signature(std::string_view name, std::span<const std::string> arguments);

// The type the server gives values of these base types that must share one; none where one is
// not known or they share none.
std::optional<std::string> common_type(std::span<const std::string> types);

}  // namespace zorva::diff
