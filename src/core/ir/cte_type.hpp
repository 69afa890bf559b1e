#pragma once
// What the rows of a statement are, as a `with` binding over it records them.
#include <optional>
#include <string>

#include "core/ir/ir.hpp"
#include "core/ir/row_kind.hpp"

namespace zorva::ir {

// The value type of a scalar expression (a PostgreSQL type name), or none when it
// cannot be named. Typing belongs to the compiler, which passes its own.
using ValueTypeFn = std::optional<std::string> (*)(const IrExpr&);

// The kind of a statement's rows: objects of a type, a search's hits, values of
// a type, or none when nothing applies. Without `value_type` every value is none.
//   Select          the first row source: a bound one's kind, a free scalar row's
//                   value type, none for other free rows or no rows
//   PathSelect      the objects of the type reached, else the result value's type
//   Insert, Update, Delete  the target's kind (objects of its type)
//   For             its body's kind
//   Group           the grouped source's kind
//   FunctionSelect  the objects of its type
//   VectorSearch, FtsSearch  the hits of the searched type
//   ScalarUnion     its first operand's kind, none without operands
RowKind row_kind(const IrStmt& stmt, ValueTypeFn value_type = nullptr);

}  // namespace zorva::ir
