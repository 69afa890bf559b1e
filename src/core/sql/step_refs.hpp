#pragma once
// Which steps of the statement an expression reads, decided from the IR, never
// from rendered text: a literal that happens to spell a step's name reads nothing.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

using StepNames = std::set<std::string, std::less<>>;

// Adds the name of every step read anywhere under the expression (sub-selects,
// paths, shapes and nested statements included): `CteRef`, `CteFieldRef`,
// `AggOverCte`, `ExistsOverCte`, a column read under a step's name, a CTE's rows as a row
// source, a link value taken from a step, a step passed through. `RawSql` is
// opaque.
void collect_step_refs(const ir::IrExpr& expr, StepNames& names);
// The same over a whole statement or select, the statements it nests included.
void collect_step_refs(const ir::IrStmt& stmt, StepNames& names);
void collect_step_refs(const ir::IrSelect& select, StepNames& names);
// The same over the targets and link properties of a link write.
void collect_step_refs(const ir::IrMultiLinkValues& values, StepNames& names);

// Adds the name of every step whose columns are read under its name anywhere
// under the expression: the steps the expression needs in its FROM list. A step
// read through a sub-select of its own (`CteRef`, a CTE's rows as a row source, …) is not.
void collect_step_column_refs(const ir::IrExpr& expr, StepNames& names);
// The same over the targets and link properties of a link write.
void collect_step_column_refs(const ir::IrMultiLinkValues& values, StepNames& names);

// What an expression reads of the steps: `steps` as collect_step_column_refs
// collects them, and `loops`, the loops (IrFor::var_name) whose variable it reads,
// each of which also reads that loop's rows step.
struct StepReads {
    StepNames steps;
    StepNames loops;
};
void collect_step_column_refs(const ir::IrExpr& expr, StepReads& reads);
void collect_step_column_refs(const ir::IrMultiLinkValues& values, StepReads& reads);

}  // namespace zorva::sql
