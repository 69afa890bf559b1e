#pragma once
// Statements that write rows.
#include "core/parse/ast.hpp"

namespace zorva::compiler {

// Whether the statement is an insert, an update or a delete.
inline bool is_dml(const parse::Stmt& s) {
    return s.is<parse::InsertStmt>() || s.is<parse::UpdateStmt>() || s.is<parse::DeleteStmt>();
}

}  // namespace zorva::compiler
