#include "core/ir/aggregate_value.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace zorva::ir {
namespace {

constexpr std::array<std::string_view, 8> kNames{"sum", "count", "min", "max", "avg", "bool_and", "bool_or",
                                                 "array_agg"};

// `count(*)`, or a template of one of the aggregates over its one argument,
// each value once or not, its result cast to the declared type or not
// (`sum($1)::int8`).
bool aggregate_template(std::string_view text) {
    if (text == "count(*)") return true;
    if (const auto cast = text.find(")::"); cast != std::string_view::npos) text = text.substr(0, cast + 1);
    return std::ranges::any_of(kNames, [&](std::string_view name) {
        if (!text.starts_with(name) || !text.substr(name.size()).starts_with('(')) return false;
        const std::string_view arg = text.substr(name.size());
        return arg == "($1)" || arg == "(DISTINCT $1)";
    });
}

}  // namespace

bool is_aggregate_value(const IrExpr& value) {
    const IrExpr* v = &value;
    while (true) {
        if (const auto* cast = v->get_if<Box<IrTypeCast>>()) {
            v = &(*cast)->expr;
            continue;
        }
        const auto* call = v->get_if<IrFunctionCall>();
        if (call == nullptr) return false;
        if (call->sql_template) return aggregate_template(*call->sql_template);
        if (call->schema) return false;
        if (call->name == "coalesce" && !call->args.empty()) {
            v = &call->args.front();
            continue;
        }
        return std::ranges::find(kNames, std::string_view(call->name)) != kNames.end();
    }
}

}  // namespace zorva::ir
