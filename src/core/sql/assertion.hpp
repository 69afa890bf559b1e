#pragma once
// The cardinality assertions of the internal schema hand back what they checked:
// assert_exists and assert_distinct the array itself, assert_single its one
// element (null for none), as the standard library's own call of it expects.
#include <string_view>

namespace zorva::sql {

inline bool assertion_returns_element(std::string_view fn_name) { return fn_name == "assert_single"; }

}  // namespace zorva::sql
