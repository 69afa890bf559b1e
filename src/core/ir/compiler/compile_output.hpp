#pragma once
// What one compile collects on its way and hands on: the query's parameters,
// the CTEs it created, the computed globals, the warnings. The compiler fills
// it while it compiles; the entry (stmt/entry.cpp) moves it into the result,
// and the statements that take their own share (an insert or an update its
// nested statements) take that part as they finish.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ir/compiler/name_map.hpp"
#include "core/ir/ir.hpp"

namespace zorva::compiler {

struct CompileOutput {
    // The query parameters in order of first use: the first is $1.
    std::vector<std::string> param_names;
    // One entry per parameter: the layout of one whose value is a tuple.
    std::vector<std::optional<sql::ParamTupleType>> param_tuple_types;
    // One entry per parameter: the type the first cast of it in the text gives.
    std::vector<std::optional<std::string>> param_types;
    // Each name of param_names to its position, so that a query of many
    // parameters finds each one without a search.
    NameMap<std::uint64_t> param_positions;
    // Every CTE created so far, in creation order; a CTE follows those it reads.
    std::vector<ir::IrCteDef> cte_defs;
    // The CTEs that compute globals, `__global__{}`.
    std::vector<ir::IrGlobalCte> global_ctes;
    // The CTEs hoisted out of the insert or update being compiled; taken by it.
    std::vector<ir::IrCteDef> nested_dml_ctes;
    std::vector<std::string> warnings;
    // A function body read a global, or called a function that needs them.
    bool reads_globals = false;
    // A call of the standard library whose value changes from one run to the
    // next, or that writes (a sequence's next value, a notification).
    bool calls_volatile = false;
};

}  // namespace zorva::compiler
