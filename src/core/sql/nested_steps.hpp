#pragma once
// How a data-modifying statement reads the steps hoisted out of its own values:
// the nested steps whose columns its expressions read join its FROM list (a
// correlated one on the loop row whose value it carries); a step read through a
// sub-select of its own stays out of it, so that a step with no row leaves the
// statement's row in place. Which steps are read is decided from the expressions
// themselves (step_refs.hpp).
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

using ExprRefs = std::vector<const ir::IrExpr*>;

// "{separator}FROM {}" with the quoted names, in list order, of the nested steps
// whose columns the expressions read; empty when they read none.
std::string nested_cte_from(const std::vector<ir::IrCteDef>& nested, const ExprRefs& exprs,
                            std::string_view separator);

// One piece per nested step whose columns the expressions read, in list order: a
// correlated step joined on the loop row its "_outer__{name}" column carries, any
// other step as "{cross}{name}" (", " in a FROM list).
std::string nested_cte_join(const std::vector<ir::IrCteDef>& nested, const ExprRefs& exprs,
                            std::string_view cross = ", ");

// The values of the assignments, then of the rewrites.
ExprRefs value_refs(const std::vector<ir::NamedIrExpr>& assignments, const std::vector<ir::IrRewrite>& rewrites);

}  // namespace zorva::sql
