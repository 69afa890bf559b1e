#pragma once
// The entry points through which the rest of the system turns Vexl text into a
// syntax tree. Each call lexes and parses on its own and touches no shared
// state, so any number of threads may parse at once.
#include <expected>
#include <string_view>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/parse/ast.hpp"

namespace zorva::parse {

// One statement, an optional ";", then the end of the text.
std::expected<Stmt, error::VexlSyntaxError> parse(std::string_view text);

// Statements separated by single ";", with an optional final ";"; at least one.
std::expected<std::vector<Stmt>, error::VexlSyntaxError> parse_script(std::string_view text);

// One expression; whatever follows it is ignored (stored schema texts rely on
// that).
std::expected<Expr, error::VexlSyntaxError> parse_expr(std::string_view text);

// A schema pointer expression: a statement, or an expression with optional
// filter, ordering and paging (given back as a sub-query). Whatever follows it is
// ignored.
std::expected<Expr, error::VexlSyntaxError> parse_pointer_expr(std::string_view text);

}  // namespace zorva::parse
