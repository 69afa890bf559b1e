#include "core/ir/compiler/expr/set_values.hpp"

#include <algorithm>
#include <string>

#include "core/ir/build.hpp"
#include "core/ir/compiler/expr/aggregate_sql.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"

namespace zorva::compiler {
namespace {

using parse::BinOpKind;

bool compares_values(BinOpKind op) noexcept {
    switch (op) {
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

constexpr std::string_view kOneValueSet = "array_remove(ARRAY[$1], NULL)";

// One value made a set by `as_array`.
bool is_one_value_set(const ir::IrExpr& expr) {
    const auto* call = expr.get_if<ir::IrFunctionCall>();
    return call != nullptr && call->name == "array_remove" && call->sql_template == kOneValueSet;
}

// A value that is an array element as it stands: a parameter or a literal, or
// one of them cast to a built-in type whose values are neither arrays (which
// ARRAY[...] would stack into one more dimension) nor jsonb (read back as
// JSON, not as a plain value).
bool is_plain_value(const ir::IrExpr& expr) {
    if (expr.is<ir::IrExpr::Param>() || expr.is<ir::IrLiteral>()) return true;
    const auto* boxed = expr.get_if<ir::Box<ir::IrTypeCast>>();
    if (boxed == nullptr) return false;
    const ir::IrTypeCast& cast = **boxed;
    const std::string_view type = cast.pg_type;
    return !cast.tuple_shape && type != "jsonb" && !type.ends_with(']') && type.find('"') == std::string_view::npos &&
           is_plain_value(cast.expr);
}

bool may_be_null(const ir::IrExpr& expr) {
    if (const auto* boxed = expr.get_if<ir::Box<ir::IrTypeCast>>()) return may_be_null((**boxed).expr);
    return expr.is<ir::IrExpr::Param>();
}

// Without `drop_nulls`, `unnest(ARRAY[...])`; with it, and a value that may be
// null, the array of the values that are not. ARRAY(...) over the one scan
// keeps the values' order, and needs no equality of their type (array_remove
// would).
ir::IrExpr unnest_values(std::vector<ir::IrExpr>& values, bool drop_nulls) {
    ir::IrFunctionCall call;
    call.name = "unnest";
    for (const auto& v : values) {
        if (const auto type = infer_ir_type(v)) {
            call.return_pg_type = std::string(*type);
            break;
        }
    }
    if (drop_nulls && std::ranges::any_of(values, may_be_null)) {
        call.sql_template = "unnest(ARRAY(SELECT v FROM unnest($1) AS _set(v) WHERE v IS NOT NULL))";
    }
    call.args.push_back(ir::IrExpr(ir::IrExpr::Array{std::move(values)}));
    values.clear();
    return ir::IrExpr(std::move(call));
}

}  // namespace

bool yields_array(const ir::IrExpr& expr) {
    if (expr.is<ir::IrExpr::ArrayFromSelect>()) return true;
    const auto* ie = expr.get_if<ir::Box<ir::IrIfElse>>();
    if (!ie) return false;
    const ir::IrExpr& a = (*ie)->if_;
    const ir::IrExpr& b = (*ie)->else_;
    const bool a_values = yields_array(a);
    const bool b_values = yields_array(b);
    const auto other = [](const ir::IrExpr& e) { return e.is<ir::IrExpr::Null>() || is_one_value_set(e); };
    return (a_values || b_values) && (a_values || other(a)) && (b_values || other(b));
}

ir::IrExpr as_array(ir::IrExpr expr) {
    if (yields_array(expr)) return expr;
    ir::IrFunctionCall call;
    call.name = "array_remove";
    call.args.push_back(std::move(expr));
    call.sql_template = std::string(kOneValueSet);
    return ir::IrExpr(std::move(call));
}

ir::IrExpr first_nonempty(ir::IrExpr a, ir::IrExpr b) {
    ir::IrFunctionCall nonempty;
    nonempty.name = "cardinality";
    nonempty.args.push_back(a);
    nonempty.sql_template = "(cardinality($1) > 0)";
    return ir::IrExpr(ir::IrIfElse{.condition = ir::IrExpr(std::move(nonempty)), .if_ = std::move(a), .else_ = std::move(b)});
}

ir::IrExpr* unpacked_array(ir::IrExpr& expr) {
    auto* call = expr.get_if<ir::IrFunctionCall>();
    if (call == nullptr || call->name != "unnest" || call->schema || call->sql_template || call->args.size() != 1) {
        return nullptr;
    }
    return &call->args.front();
}

void objects_by_id(ir::IrExpr& array) {
    auto* from = array.get_if<ir::IrExpr::ArrayFromSelect>();
    auto* walk = from != nullptr ? from->source->get_if<ir::IrArraySource::PathSelect>() : nullptr;
    const auto* object = walk != nullptr ? walk->path->result.get_if<ir::IrPathResult::Object>() : nullptr;
    if (object == nullptr) return;
    walk->path->result = ir::IrPathResult::Scalar{ir::build::col(object->alias, "id", "uuid"), std::nullopt};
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

std::optional<ir::IrExpr> some_value_comparison(ir::IrExpr& left, BinOpKind op, ir::IrExpr& right) {
    if (!compares_values(op)) return std::nullopt;
    const bool left_values = yields_array(left);
    const bool membership = op == BinOpKind::In || op == BinOpKind::NotIn;
    if (membership ? !left_values : left_values == yields_array(right)) return std::nullopt;
    ir::IrExpr& values = left_values ? left : right;
    std::string element = ir_value_type(values).value_or("");
    if (element.ends_with("[]")) element.resize(element.size() - 2);
    ir::IrExpr value = ir::build::col("_unnested", "v", std::move(element));
    ir::IrExpr test = left_values ? ir::build::bin(std::move(value), op, std::move(right))
                                  : ir::build::bin(std::move(left), op, std::move(value));
    return quantifier_over_unnested(true, std::move(test), std::move(values));
}

ir::IrExpr any_true(ir::IrExpr condition) {
    if (!yields_array(condition)) return condition;
    return quantifier_over_tests(true, std::move(condition));
}

std::optional<ir::IrExpr> plain_values_as_rows(std::vector<ir::IrExpr>& values) {
    if (values.size() < 2 || !std::ranges::all_of(values, is_plain_value)) return std::nullopt;
    return unnest_values(values, false);
}

std::optional<ir::IrFreeExpr> plain_rows_as_one(std::vector<ir::IrFreeExpr>& rows) {
    const auto plain = [](const ir::IrFreeExpr& row) {
        const auto* scalar = row.get_if<ir::IrFreeExpr::Scalar>();
        return scalar != nullptr && is_plain_value(scalar->value);
    };
    if (rows.size() < 2 || !std::ranges::all_of(rows, plain)) return std::nullopt;
    std::vector<ir::IrExpr> values;
    values.reserve(rows.size());
    for (auto& row : rows) values.push_back(std::move(row.get_if<ir::IrFreeExpr::Scalar>()->value));
    rows.clear();
    return ir::IrFreeExpr(ir::IrFreeExpr::Scalar{unnest_values(values, true)});
}

}  // namespace zorva::compiler
