#pragma once
// Data-modifying statements and loops as the bodies of WITH steps, ending in a
// RETURNING clause that hands the written rows to whatever reads the step.
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

std::string insert_step_body(const ir::IrInsert& insert);
std::string update_step_body(const ir::IrUpdate& update);
std::string delete_step_body(const ir::IrDelete& del);
// A loop with a read body; an empty literal list gives a step with an "id" column
// and no rows.
std::string for_step_body(const ir::IrFor& loop);

}  // namespace zorva::sql
