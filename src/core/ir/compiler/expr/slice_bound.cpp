/*
 * Builds the SQL that counts a negative position or slice bound from the end of its container.
 * Both builders return a literal of 0 or more as it is and otherwise fill a CASE template, the
 * container as $1 and the bound as $2.
 */
#include "core/ir/compiler/expr/slice_bound.hpp"

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/ir/build.hpp"

namespace zorva::compiler {

namespace {

// Only an integer literal passes; the sign of anything else is tested by the server.
bool is_unsigned_literal(const ir::IrExpr& e) {
    const auto* lit = e.get_if<ir::IrLiteral>();
    const auto* n = lit != nullptr ? std::get_if<std::int64_t>(&lit->value) : nullptr;
    return n != nullptr && *n >= 0;
}

}  // namespace

ir::IrExpr position_from_end(ir::IrExpr position, const ir::IrExpr& array) {
    if (is_unsigned_literal(position)) return position;
    std::vector<ir::IrExpr> args;
    args.push_back(array);
    args.push_back(std::move(position));
    // Over 5 elements, -2 gives 3, while -7 gives -2 and stays negative.
    return ir::build::template_call("(CASE WHEN ($2) < 0 THEN cardinality($1) + ($2) ELSE ($2) END)",
                                    std::move(args));
}

ir::IrExpr slice_bound_from_end(ir::IrExpr bound, const ir::IrExpr& container, bool is_array) {
    if (is_unsigned_literal(bound)) return bound;
    std::vector<ir::IrExpr> args;
    args.push_back(container);
    args.push_back(std::move(bound));
    // GREATEST stops at 0: over a length of 5, -2 gives 3 and -7 gives 0, not -2.
    return ir::build::template_call(
        fmt::format("(CASE WHEN ($2) < 0 THEN GREATEST(0, {}($1) + ($2)) ELSE ($2) END)::int4",
                    is_array ? "cardinality" : "length"),
        std::move(args));
}

}  // namespace zorva::compiler
