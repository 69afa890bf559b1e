#include "core/ir/compiler/expr/arithmetic.hpp"

#include <cstdint>
#include <initializer_list>
#include <limits>

#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/integer_expr.hpp"

namespace zorva::compiler {
namespace {

using parse::BinOpKind;

bool one_of(std::string_view t, std::initializer_list<std::string_view> names) noexcept {
    for (auto n : names) {
        if (t == n) return true;
    }
    return false;
}

bool is_datetime(std::string_view t) noexcept { return one_of(t, {"date", "time", "timestamp", "timestamptz"}); }
bool is_int(std::string_view t) noexcept { return one_of(t, {"int2", "int4", "int8"}); }
bool is_float(std::string_view t) noexcept { return one_of(t, {"float4", "float8"}); }

std::optional<std::string_view> datetime_result(BinOpKind op, std::string_view a, std::string_view b) noexcept {
    const bool add = op == BinOpKind::Add;
    const bool sub = op == BinOpKind::Sub;
    if (!add && !sub) return std::nullopt;
    if (is_datetime(a) && b == "interval") return a;
    if (a == "interval" && is_datetime(b)) return add ? std::optional(b) : std::nullopt;
    if (a == "interval" && b == "interval") return "interval";
    if (is_datetime(a) && is_datetime(b)) return sub ? std::optional<std::string_view>("interval") : std::nullopt;
    return std::nullopt;
}

std::optional<std::string_view> number_result(BinOpKind op, std::string_view a, std::string_view b) noexcept {
    if (is_int(a) && is_int(b)) {
        if (op == BinOpKind::Div || op == BinOpKind::Pow) return "float8";
        if (a == "int8" || b == "int8") return "int8";
        if (a == "int4" || b == "int4") return "int4";
        return "int2";
    }
    if ((is_int(a) && is_float(b)) || (is_float(a) && is_int(b))) return "float8";
    if (is_float(a) && is_float(b)) return a == "float4" && b == "float4" ? "float4" : "float8";
    if ((a == "numeric" && (is_int(b) || b == "numeric")) || (is_int(a) && b == "numeric")) return "numeric";
    return std::nullopt;
}

bool is_literal_arithmetic(BinOpKind op) noexcept {
    return op == BinOpKind::Add || op == BinOpKind::Sub || op == BinOpKind::Mul;
}

// Whether an expression is made of integer literals alone, by minus, +, - and *.
bool of_integer_literals(const ir::IrExpr& e) {
    if (const auto* lit = e.get_if<ir::IrLiteral>()) return std::holds_alternative<std::int64_t>(lit->value);
    if (const auto* u = e.get_if<ir::Box<ir::IrUnaryOp>>()) {
        return (*u)->op == parse::UnaryOpKind::Minus && of_integer_literals((*u)->operand);
    }
    const auto* b = e.get_if<ir::Box<ir::IrBinOp>>();
    return b != nullptr && is_literal_arithmetic((*b)->op) && of_integer_literals((*b)->left) &&
           of_integer_literals((*b)->right);
}

// The value of such an expression in the language's int64 arithmetic; none
// beyond int64.
std::optional<std::int64_t> literal_integer(const ir::IrExpr& e) {
    if (const auto* lit = e.get_if<ir::IrLiteral>()) return std::get<std::int64_t>(lit->value);
    if (const auto* u = e.get_if<ir::Box<ir::IrUnaryOp>>()) {
        const auto n = literal_integer((*u)->operand);
        if (!n || *n == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        return -*n;
    }
    const auto& b = *e.get_if<ir::Box<ir::IrBinOp>>();
    const auto l = literal_integer(b->left);
    const auto r = literal_integer(b->right);
    std::int64_t out = 0;
    if (!l || !r) return std::nullopt;
    const bool overflow = b->op == BinOpKind::Add   ? __builtin_add_overflow(*l, *r, &out)
                          : b->op == BinOpKind::Sub ? __builtin_sub_overflow(*l, *r, &out)
                                                    : __builtin_mul_overflow(*l, *r, &out);
    if (overflow) return std::nullopt;
    return out;
}

// PostgreSQL reads an integer literal that fits 32 bits as an int4 and computes
// in int4, where the language's integers are int64: `2147483647 + 1` is
// 2147483648, not an overflow. Literals whose sum, difference or product leaves
// int4 (or whose value is unknown here) are computed as int8.
ir::IrExpr widened_literal_operand(BinOpKind op, ir::IrExpr left, const ir::IrExpr& right) {
    if (!is_literal_arithmetic(op) || !of_integer_literals(left) || !of_integer_literals(right)) return left;
    const auto value = literal_integer(ir::IrExpr(ir::IrBinOp{.left = left, .op = op, .right = right}));
    if (value && *value >= std::numeric_limits<std::int32_t>::min() && *value <= std::numeric_limits<std::int32_t>::max()) {
        return left;
    }
    return ir::IrExpr(ir::IrTypeCast{.expr = std::move(left), .pg_type = "int8", .tuple_shape = std::nullopt});
}

}  // namespace

bool is_arithmetic(BinOpKind op) noexcept {
    switch (op) {
        case BinOpKind::Add:
        case BinOpKind::Sub:
        case BinOpKind::Mul:
        case BinOpKind::Div:
        case BinOpKind::FloorDiv:
        case BinOpKind::Mod:
        case BinOpKind::Pow: return true;
        default: return false;
    }
}

std::optional<std::string_view> arithmetic_result_type(BinOpKind op, std::string_view a, std::string_view b) noexcept {
    if (!is_arithmetic(op)) return std::nullopt;
    a = literal_sentinel_to_pg(a);
    b = literal_sentinel_to_pg(b);
    if (auto t = datetime_result(op, a, b)) return t;
    return number_result(op, a, b);
}

bool datetime_arithmetic_compatible(BinOpKind op, std::string_view a, std::string_view b) noexcept {
    if (op != BinOpKind::Add && op != BinOpKind::Sub) return false;
    return (a == "interval" && is_datetime(b)) || (is_datetime(a) && b == "interval");
}

ir::IrExpr true_division_operand(BinOpKind op, ir::IrExpr left, const ir::IrExpr& right) {
    if (op != BinOpKind::Div) return left;
    auto integer = [](std::optional<std::string_view> t) { return t && (is_int(*t) || *t == kIntLiteral); };
    if (!integer(infer_ir_type(left)) || !integer(infer_ir_type(right))) return left;
    return ir::IrExpr(ir::IrTypeCast{.expr = std::move(left), .pg_type = "float8", .tuple_shape = std::nullopt});
}

ir::IrExpr operator_node(BinOpKind op, ir::IrExpr left, ir::IrExpr right) {
    // Integers whose type only inference knows (a sub-select's column) are
    // divided as floats by the writer: the quotient keeps the integer type.
    if (op == BinOpKind::FloorDiv) {
        const auto type = arithmetic_result_type(op, infer_ir_type(left).value_or(""), infer_ir_type(right).value_or(""));
        ir::IrExpr node(ir::IrBinOp{.left = std::move(left), .op = op, .right = std::move(right)});
        if (!type || !is_int(*type) || ir::is_integer_expr(node)) return node;
        return ir::IrExpr(ir::IrTypeCast{.expr = std::move(node), .pg_type = std::string(*type), .tuple_shape = std::nullopt});
    }
    left = widened_literal_operand(op, std::move(left), right);
    auto floating = [](std::optional<std::string_view> t) { return t && (is_float(*t) || *t == kFloatLiteral); };
    if (op != BinOpKind::Mod || !(floating(infer_ir_type(left)) || floating(infer_ir_type(right)))) {
        return ir::IrExpr(ir::IrBinOp{.left = std::move(left), .op = op, .right = std::move(right)});
    }
    auto numeric = [](ir::IrExpr e) {
        return ir::IrExpr(ir::IrTypeCast{.expr = std::move(e), .pg_type = "numeric", .tuple_shape = std::nullopt});
    };
    ir::IrExpr remainder(ir::IrBinOp{.left = numeric(std::move(left)), .op = op, .right = numeric(std::move(right))});
    return ir::IrExpr(ir::IrTypeCast{.expr = std::move(remainder), .pg_type = "float8", .tuple_shape = std::nullopt});
}

ir::IrExpr least_int4_as_int8(ir::IrExpr argument) {
    if (!of_integer_literals(argument) || literal_integer(argument) != std::numeric_limits<std::int32_t>::min()) {
        return argument;
    }
    return ir::IrExpr(ir::IrTypeCast{.expr = std::move(argument), .pg_type = "int8", .tuple_shape = std::nullopt});
}

}  // namespace zorva::compiler
