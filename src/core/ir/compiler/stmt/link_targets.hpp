#pragma once
// What the keys a value's select gives are the keys of, as its IR tells.
#include "core/ir/ir.hpp"

namespace zorva::compiler {

// The kind of the rows whose keys a select of one row source gives: its source's
// kind when each column it selects is the key ("id"), or, for `whole_rows` (an
// object sub-select), whatever it selects. None for a select of several sources, of
// other columns (a walk to a property reads that property) or of a junction's rows,
// whose keys are those of the objects they link to, of no one type of the schema.
const ir::RowKind* selected_keys_kind(const ir::IrSelect& select, bool whole_rows = false);

}  // namespace zorva::compiler
