/*
 * Answers whether an expression's value comes from an aggregate, looking through the casts and
 * coalesce calls wrapped around it.
 */
#include "core/sql/aggregate_value.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace zorva::sql {

bool is_aggregate_value(const ir::IrExpr& value) {
    static constexpr std::array<std::string_view, 8> kNames{"sum", "count", "min", "max", "avg", "bool_and", "bool_or",
                                                            "array_agg"};
    const ir::IrExpr* v = &value;
    while (true) {
        if (const auto* cast = v->get_if<ir::Box<ir::IrTypeCast>>()) {
            v = &(*cast)->expr;
            continue;
        }
        const auto* call = v->get_if<ir::IrFunctionCall>();
        if (call == nullptr) return false;
        if (call->sql_template) return *call->sql_template == "count(*)";
        if (call->schema) return false;
        // Only the first argument is followed: coalesce(sum(x), 0) under a cast is peeled to sum
        // and gives true, while coalesce(0, sum(x)) stops at the 0 and gives false.
        if (call->name == "coalesce" && !call->args.empty()) {
            v = &call->args.front();
            continue;
        }
        return std::ranges::find(kNames, std::string_view(call->name)) != kNames.end();
    }
}

}  // namespace zorva::sql
