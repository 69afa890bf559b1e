#pragma once
// `select distinct Loan.book.author.country`: the distinct values at the end of a
// walk read from the walk's last objects, each kept where some row of the walk's
// root reaches it, as nested EXISTS back to the root (a semi-join, which stops at
// the first row reaching it). Grouped by the value, the work grows with the
// objects that hold the values, where a join of the whole walk grew with its rows.
#include <optional>
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// "\nFROM … WHERE …" of the walk's distinct values, read from its last objects,
// whose column the walk's scalar value is; none where the walk has a step, or a
// filter reading two of its rows, that the form does not take (the joined walk is
// written then).
std::optional<std::string> distinct_walk_from(const ir::IrPathSelect& path);

}  // namespace zorva::sql
