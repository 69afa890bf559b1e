#pragma once
// Vector and full-text searches: one select whose `result` is a record of three
// slots (a null text, the found object, its distance or rank), with the
// inference plan of the work the Python layer does before the statement runs: the
// embedding of the query text, or the external search whose hits it binds as the
// statement's id and score arrays.
#include "common/sql_output.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

SqlOutput emit_vector_search(const ir::IrVectorSearch& search);

// The PostgreSQL backend matches and ranks in the statement; an external one
// only joins the bound ids to their scores. An external search without its id
// or score parameter ends the write with an InternalError.
SqlOutput emit_fts_search(const ir::IrFtsSearch& search);

}  // namespace zorva::sql
