#pragma once
// The net DDL between two snapshots, for squashing a chain of migrations into one: schemas, enum
// types and their new labels, composite types (rebuilt when they change), tables and their added
// and dropped columns, new foreign keys and indexes of existing tables, and drops. Works from the
// snapshots alone, without a schema, so it leaves out what they cannot recreate (sequences,
// views, functions, checks, triggers, keys and defaults, changes of existing columns, dropped keys
// and indexes, removed labels, domains). For a new domain it writes a comment asking for its DDL
// from the source migrations; a generated column of a new table gets a placeholder expression to
// be filled in the same way.
#include <vector>

#include "core/diff/db_state.hpp"
#include "core/diff/diff_op.hpp"

namespace zorva::diff {

// Never fails. Index builds on tables that exist in `before` are CONCURRENTLY and flagged to run
// outside a transaction.
std::vector<DiffOp> diff_states(const DbState& before, const DbState& after);

}  // namespace zorva::diff
