#pragma once
// The declared parameter list and result of a body-defined helper function, as the
// internal schema's DDL writes them.
#include <span>
#include <string>

#include "core/stdlib/fn_descriptor.hpp"

namespace zorva::stdlib {

// The parameters joined with ", ", each "name pg_type". A variadic parameter is declared
// as an array of its element type; when it stands last it also carries the keyword
// VARIADIC, because the compiler passes the trailing arguments of such an overload one
// by one. Throws std::logic_error for a type without PostgreSQL text (a tuple).
std::string pg_params(std::span<const Param> params);

// The RETURNS text: the helper's override when it has one, "SETOF T" for a set, else the
// PostgreSQL text of the return type. Throws std::logic_error for a descriptor that is not
// a helper and for a set of tuples without an override.
std::string helper_returns(const FnDescriptor& d);

}  // namespace zorva::stdlib
