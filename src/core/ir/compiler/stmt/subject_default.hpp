#pragma once
// A link's rewrite rule of the form `__subject__.link ?? (insert …)`: the insert
// of a new object applies it itself when the statement leaves the link out, so
// the rule's trigger need not run for inserts.
#include <optional>
#include <string_view>

#include "core/parse/ast.hpp"

namespace zorva::compiler {

// The value holding the insert, when `handler` is such a rule for `link`.
std::optional<parse::Expr> subject_default_insert(std::string_view handler, std::string_view link);

}  // namespace zorva::compiler
