#pragma once
// Whether a select can yield at most one row: `limit 1`, or a filter that
// pins an exclusive or key property of the type to one value.
#include "core/parse/ast.hpp"

namespace zorva::schema {
struct TypeDescriptor;
}

namespace zorva::compiler {

bool selects_at_most_one(const parse::SelectStmt& select, const schema::TypeDescriptor& type);

}  // namespace zorva::compiler
