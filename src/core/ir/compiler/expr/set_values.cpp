#include "core/ir/compiler/expr/set_values.hpp"

#include <string>

#include "core/ir/build.hpp"
#include "core/ir/compiler/expr/aggregate_sql.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"

namespace zorva::compiler {
namespace {

using parse::BinOpKind;

constexpr std::string_view kOneValueSet = "array_remove(ARRAY[$1], NULL)";

// One value made a set by `as_array`.
bool is_one_value_set(const ir::IrExpr& expr) {
    const auto* call = expr.get_if<ir::IrFunctionCall>();
    return call != nullptr && call->name == "array_remove" && call->sql_template == kOneValueSet;
}

// `assert_exists(S)` or `assert_distinct(S)` of the internal schema over a set:
// the set, once checked.
bool is_checked_set(const ir::IrExpr& expr) {
    const auto* call = expr.get_if<ir::IrFunctionCall>();
    return call != nullptr && call->schema == "_zorva" && !call->sql_template &&
           (call->name == "assert_exists" || call->name == "assert_distinct") && !call->args.empty() &&
           yields_array(call->args.front());
}

}  // namespace

bool yields_array(const ir::IrExpr& expr) {
    if (expr.is<ir::IrExpr::ArrayFromSelect>()) return true;
    if (is_checked_set(expr)) return true;
    const auto* ie = expr.get_if<ir::Box<ir::IrIfElse>>();
    if (!ie) return false;
    const ir::IrExpr& a = (*ie)->if_;
    const ir::IrExpr& b = (*ie)->else_;
    const bool a_values = yields_array(a);
    const bool b_values = yields_array(b);
    const auto other = [](const ir::IrExpr& e) { return e.is<ir::IrExpr::Null>() || is_one_value_set(e); };
    return (a_values || b_values) && (a_values || other(a)) && (b_values || other(b));
}

std::optional<std::string> set_element_type(const ir::IrExpr& set) {
    const ir::IrExpr* e = &set;
    while (is_checked_set(*e)) e = &e->get_if<ir::IrFunctionCall>()->args.front();
    auto t = ir_value_type(*e);
    if (!t || !t->ends_with("[]")) return std::nullopt;
    t->resize(t->size() - 2);
    return t;
}

ir::IrExpr as_array(ir::IrExpr expr) {
    if (yields_array(expr)) return expr;
    ir::IrFunctionCall call;
    call.name = "array_remove";
    call.args.push_back(std::move(expr));
    call.sql_template = std::string(kOneValueSet);
    return ir::IrExpr(std::move(call));
}

ir::IrExpr elements_array(ir::IrExpr set) {
    auto* from = set.get_if<ir::IrExpr::ArrayFromSelect>();
    auto* unnested = from != nullptr ? from->source->get_if<ir::IrArraySource::Unnested>() : nullptr;
    if (unnested == nullptr || unnested->arrays.size() != 1) return set;
    const auto* value = unnested->value.get_if<ir::IrExpr::ColumnRef>();
    if (value == nullptr || value->alias != unnested->arrays.front().first || value->column != "v") return set;
    ir::IrExpr array = std::move(unnested->arrays.front().second);
    return array;
}

ir::IrPathSelect* values_walk(ir::IrExpr& expr) {
    auto* from = expr.get_if<ir::IrExpr::ArrayFromSelect>();
    auto* walk = from != nullptr ? from->source->get_if<ir::IrArraySource::PathSelect>() : nullptr;
    return walk != nullptr && walk->path->result.is<ir::IrPathResult::Scalar>() ? walk->path.get() : nullptr;
}

ir::IrExpr set_walk_as_scalar(ir::IrExpr expr) {
    auto* from = expr.get_if<ir::IrExpr::ArrayFromSelect>();
    auto* path = from ? from->source->get_if<ir::IrArraySource::PathSelect>() : nullptr;
    if (!path) return expr;
    return ir::IrExpr(ir::IrExpr::PathSubquery{std::move(path->path)});
}

bool compares_values(BinOpKind op) noexcept {
    switch (op) {
        case BinOpKind::Eq:
        case BinOpKind::Ne:
        case BinOpKind::Lt:
        case BinOpKind::Le:
        case BinOpKind::Gt:
        case BinOpKind::Ge:
        case BinOpKind::Like:
        case BinOpKind::Ilike:
        case BinOpKind::NotLike:
        case BinOpKind::NotIlike:
        case BinOpKind::In:
        case BinOpKind::NotIn:
        case BinOpKind::CoalesceEq:
        case BinOpKind::CoalesceNe: return true;
        default: return false;
    }
}

SetComparison set_comparison(BinOpKind op, bool left_set, bool right_set) noexcept {
    switch (op) {
        case BinOpKind::Ne: return {.per_value = BinOpKind::Eq, .negated = true};
        case BinOpKind::CoalesceNe: return {.per_value = BinOpKind::CoalesceEq, .negated = true};
        case BinOpKind::In:
        case BinOpKind::NotIn:
            // The right operand is the set tested against; a left operand of one
            // value is or is not one of its values.
            if (!left_set && right_set) return {.per_value = BinOpKind::Eq, .negated = op == BinOpKind::NotIn};
            return {.per_value = op, .right_whole = true};
        default: return {.per_value = op};
    }
}

ir::IrExpr any_true(ir::IrExpr condition) {
    if (!yields_array(condition)) return condition;
    // Over the truth values of a walk: whether the walk has a row where it is true.
    if (ir::IrPathSelect* walk = values_walk(condition); walk != nullptr && !walk->offset && !walk->limit) {
        auto& read = std::get<ir::IrPathResult::Scalar>(walk->result.node);
        walk->filter = walk->filter ? ir::build::and_(std::move(*walk->filter), std::move(read.value)) : std::move(read.value);
        read.value = ir::build::int64(1);
        read.tuple_shape.reset();
        walk->order_by.clear();
        walk->distinct = false;
        return ir::build::unary(ir::UnaryOpKind::Exists, set_walk_as_scalar(std::move(condition)));
    }
    return quantifier_over_tests(true, std::move(condition));
}

}  // namespace zorva::compiler
