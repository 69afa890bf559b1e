#pragma once
// `EXISTS (SELECT 1 FROM x WHERE …)`: a test that some row of one bound row source
// meets a filter, with no other clause of its select.
#include <optional>
#include <utility>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// The test's rows and its filter; none for any other expression.
std::optional<std::pair<const ir::IrSource*, const ir::IrExpr*>> exists_test(const ir::IrExpr& condition);

}  // namespace zorva::sql
