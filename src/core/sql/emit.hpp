#pragma once
// The SQL writer's entry: the compiler's output for one statement in, one
// PostgreSQL statement out, whose rows carry their value in column 0, `result`,
// with the result shape that says how to read it.
//
// The writer is pure: it reads the IR, opens nothing and reads no schema. Its only
// state is two per-thread maps that `emit` installs for the length of one call
// (the output's interface fan-outs and its CTEs correlated to a loop's rows) and
// puts back on every exit, so a write may nest another write on the same thread
// and writes on different threads never meet.
//
// An IR that breaks an invariant the compiler promises ends the call with an
// error::InternalError naming the broken invariant.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/sql_output.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

// The statement with its WITH list, its inference plan and its result shape.
SqlOutput emit(const ir::IrOutput& output);

// One expression as a bare SQL value expression (defaults, constraints, fill
// expressions). Interface reads fan out by the fan-outs installed on the thread,
// none outside a write.
std::string emit_expr(const ir::IrExpr& expr);

// emit_expr with `fanouts` installed as the thread's fan-out map for the call
// (rewrite assignments, written outside any statement).
std::string emit_expr_with_fanouts(const ir::IrExpr& expr, const ir::FanoutMap& fanouts);

// The loop step that the CTE `name` of the write running on this thread is
// correlated to; none outside a write or for an uncorrelated CTE.
std::optional<std::string> correlated_cte_iterator(std::string_view name);

// A standard-library SQL template with "$1", "$2", ... replaced by the rendered
// arguments (counted from 1); a placeholder without its argument stays as written.
std::string fill_template(std::string_view sql_template, const std::vector<std::string>& args);

}  // namespace zorva::sql
