#pragma once
// The SQL writer's entry: the compiler's output for one statement in, one
// PostgreSQL statement out, whose rows carry their value in column 0, `result`.
//
// Provisional: this first writer knows only the free scalar row and the literal,
// parameter, conditional and cast expressions the first compiled constructs
// produce. The full writer (result shapes, every statement and expression kind)
// replaces it behind the same entry points; anything else ends in an internal
// error naming what is missing.
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

struct SqlOutput {
    std::string sql;
};

SqlOutput emit(const ir::IrOutput& output);

// One expression as SQL.
std::string emit_expr(const ir::IrExpr& expr);

}  // namespace zorva::sql
