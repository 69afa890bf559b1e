#pragma once
// What the rows of a statement are, as a `with` binding over it records them.
#include <optional>
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::ir {

// The value type of a scalar expression (a PostgreSQL type name), or none when it
// cannot be named. Typing belongs to the compiler, which passes its own.
using ValueTypeFn = std::optional<std::string> (*)(const IrExpr&);

// The row type tag of a statement: an object type `module::Name`, "__vs__{}" or
// "__fts__{}" around a searched type, a value type, or the empty text when nothing
// applies. Without `value_type` every value type is empty.
//   Select          the first row source: a bound one's type name, a free scalar
//                   row's value type, empty for other free rows or no rows
//   PathSelect      the object type reached, else the result value's type
//   Insert, Update, Delete  the target's type name
//   For             its body's tag
//   Group           the grouped source's type name
//   FunctionSelect  its type name
//   ScalarUnion     its first operand's tag, empty without operands
std::string cte_stmt_type(const IrStmt& stmt, ValueTypeFn value_type = nullptr);

}  // namespace zorva::ir
