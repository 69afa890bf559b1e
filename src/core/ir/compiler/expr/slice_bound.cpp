#include "core/ir/compiler/expr/slice_bound.hpp"

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/ir/build.hpp"

namespace zorva::compiler {

ir::IrExpr slice_bound_from_end(ir::IrExpr bound, const ir::IrExpr& container, bool is_array) {
    const auto* lit = bound.get_if<ir::IrLiteral>();
    const auto* n = lit != nullptr ? std::get_if<std::int64_t>(&lit->value) : nullptr;
    if (n != nullptr && *n >= 0) return bound;
    std::vector<ir::IrExpr> args;
    args.push_back(container);
    args.push_back(std::move(bound));
    return ir::build::template_call(
        fmt::format("(CASE WHEN ($2) < 0 THEN GREATEST(0, {}($1) + ($2)) ELSE ($2) END)::int4",
                    is_array ? "cardinality" : "length"),
        std::move(args));
}

}  // namespace zorva::compiler
