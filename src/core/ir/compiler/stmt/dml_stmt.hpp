#pragma once
// Statements that write rows.
#include "core/parse/ast.hpp"

namespace zorva::compiler {

// Whether the statement is an insert, an update or a delete.
inline bool is_dml(const parse::Stmt& s) {
    return s.is<parse::InsertStmt>() || s.is<parse::UpdateStmt>() || s.is<parse::DeleteStmt>();
}

// Whether the statement is a loop (of loops) whose body is an insert, an update or a delete.
inline bool is_writing_loop(const parse::Stmt& s) {
    const parse::Stmt* body = &s;
    while (const auto* loop = body->get_if<parse::ForStmt>()) body = loop->body.get();
    return body != &s && is_dml(*body);
}

}  // namespace zorva::compiler
