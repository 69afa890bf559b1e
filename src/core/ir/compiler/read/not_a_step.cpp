// Searches and grouped results are statements of their own: a vector search's
// distance, a full-text search's score and a group's keys and elements have no
// row form another statement could read from a CTE.
#include "core/ir/compiler/read/not_a_step.hpp"

#include <string_view>

#include <fmt/format.h>

#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {
namespace {

constexpr std::string_view kWhere = "a `with` binding, a sub-select computed first, a union operand";

[[noreturn]] void refuse_search(std::string_view call) {
    fail(Compiler::type_err(fmt::format("`{0}` cannot be a step of a larger statement ({1}) — select it on its own, "
                                        "or bind it alone: `with r := {0}(…) select r {{ … }}`",
                                        call, kWhere)));
}

}  // namespace

void refuse_as_step(const ir::IrStmt& stmt) {
    if (stmt.is<ir::IrVectorSearch>()) refuse_search("vector::search");
    if (stmt.is<ir::IrFtsSearch>()) refuse_search("fts::search");
    if (const auto* g = stmt.get_if<ir::IrGroup>(); g && !g->output.is<ir::IrGroupOutput::Elements>()) {
        fail(Compiler::type_err(fmt::format("a `group` that yields groups or a projection cannot be a step of a larger "
                                            "statement ({}) — select it on its own, or iterate its elements with "
                                            "`for`",
                                            kWhere)));
    }
}

}  // namespace zorva::compiler
