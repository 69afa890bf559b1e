#pragma once
// The table reference of a row source: a CTE by its name (restricted to the
// current loop row when the CTE is correlated), the enclosing row, the union over
// an interface's implementors, or the schema-qualified table.
#include <string>
#include <string_view>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// For reading in FROM.
std::string source_ref(const ir::IrSource& source);
// The rows of the CTE `name` in FROM, to be named: those of the current loop row
// when it is correlated to a loop.
std::string cte_rows(std::string_view name);
// The rows of the CTE `name` in FROM, under its own name: those of the current
// loop row when it is correlated to a loop.
std::string cte_rows_ref(std::string_view name);
// For the target of a data-modifying statement: a CTE or the table, nothing else.
std::string target_ref(const ir::IrSource& source);

// The module of a qualified type name: the text before the first "::", all of it
// when there is none.
std::string_view type_module(std::string_view type_name);

}  // namespace zorva::sql
