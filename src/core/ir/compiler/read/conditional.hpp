#pragma once
// Rewrites of object-valued conditionals that read nothing of the compiler.
#include <optional>

#include "core/parse/ast.hpp"

namespace zorva::compiler {

// `A ?? B` as the conditional `A if exists A else B`; none for any other operator.
std::optional<parse::Expr> coalesce_as_if_else(const parse::BinOp& binop);

// A shape element's value `X if C else {}` (or `{} if C else X`) as a sub-select
// of X filtered on the condition, X a relative path or a select of one; none when
// the condition reads the current object or the value has another form.
std::optional<parse::Expr> guarded_object_branch(const parse::Expr& expr);

}  // namespace zorva::compiler
