#pragma once
// How the server tests turn a catalogue row and argument texts into the SQL
// of one call, the way the SQL writer will.
#include <string>
#include <string_view>
#include <vector>

#include "core/stdlib/registry.hpp"

namespace zorva::stdlib::testing {

// Replaces $1..$n by the argument texts as they are, without parentheses: a cast
// such as NULL::int8 is a realistic argument that templates must cope with.
std::string fill(std::string_view templ, const std::vector<std::string>& args);

// The call of `d` on `args`: name(args...), the filled template, or the operator
// between its two operands. Empty for helper and intrinsic rows.
std::string call_sql(const FnDescriptor& d, const std::vector<std::string>& args);

// "ns::name(type, ...)", to name a row in failure messages.
std::string signature(const FnDescriptor& d);

}  // namespace zorva::stdlib::testing
