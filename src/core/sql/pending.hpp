#pragma once
// Statement and source kinds whose writers have not been written yet end the
// write with an internal error naming them.
#include <string_view>

namespace zorva::sql {

[[noreturn]] void not_written(std::string_view what);

}  // namespace zorva::sql
