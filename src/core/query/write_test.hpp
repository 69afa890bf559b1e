#pragma once
// Whether a compiled statement writes to the database, so the Python cache layer
// knows to invalidate rather than store.
namespace zorva::ir {
struct IrOutput;
struct IrStmt;
}  // namespace zorva::ir

namespace zorva::query {

// An insert, update or delete, reached through a select's DML source or a loop's
// body, or hoisted into the CTEs of a loop's body. Unions, group sources and link
// sub-selects are not looked into.
bool stmt_writes(const ir::IrStmt& stmt) noexcept;

// The statement or any of its common table expressions writes, or it calls a standard-library
// function that writes or gives another value on each run (`ir::IrOutput::calls_volatile`).
bool mutates(const ir::IrOutput& ir) noexcept;

}  // namespace zorva::query
