#pragma once
// The PostgreSQL type an IR expression will have, told from the expression
// alone; none when it cannot be told (which is never an error).
#include <optional>
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::compiler {

// An untyped integer or float literal: it takes the type of what it meets.
inline constexpr std::string_view kIntLiteral = "__int_literal";
inline constexpr std::string_view kFloatLiteral = "__float_literal";

std::optional<std::string> infer_ir_type(const ir::IrExpr& expr);

}  // namespace zorva::compiler
