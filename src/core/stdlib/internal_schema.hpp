#pragma once
// Private to the standard library: the pieces the DDL script is assembled from.
#include <string>
#include <string_view>

#include "core/stdlib/fn_descriptor.hpp"

namespace zorva::stdlib::detail {

// One CREATE OR REPLACE FUNCTION in `_zorva`, in the layout shared by the fixed functions
// and the helpers; ends with a line break.
std::string function_ddl(std::string_view name, std::string_view params, std::string_view returns,
                         FnLanguage language, PgVolatility volatility, bool strict, std::string_view body);

// Appends the six fixed blocks of the internal schema, in order, each followed by an
// empty line.
void append_internal_schema(std::string& out);

}  // namespace zorva::stdlib::detail
