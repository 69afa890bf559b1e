#include "core/ir/compiler/expr/arithmetic.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "core/ir/build.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/integer_expr.hpp"
#include "core/ir/present_collection.hpp"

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
bool is_float_type(std::string_view t) noexcept { return one_of(t, {"float4", "float8"}); }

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
    if ((is_int(a) && is_float_type(b)) || (is_float_type(a) && is_int(b))) return "float8";
    if (is_float_type(a) && is_float_type(b)) return a == "float4" && b == "float4" ? "float4" : "float8";
    if ((a == "numeric" && (is_int(b) || b == "numeric")) || (is_int(a) && b == "numeric")) return "numeric";
    return std::nullopt;
}

// An integer the server computes as an int4: a literal it reads as one, a value
// of an int4 or int2 type, and +, - or * over two such integers, which the
// server keeps in int4. `value` is known when the integer is made of literals.
struct Int4 {
    std::optional<std::int64_t> value;
};

constexpr std::int64_t kInt4Min = -2147483648LL;
constexpr std::int64_t kInt4Max = 2147483647LL;

std::optional<std::int64_t> apply(BinOpKind op, std::int64_t a, std::int64_t b) noexcept {
    // Two int4 values: none of the three overflows an int64.
    switch (op) {
        case BinOpKind::Add: return a + b;
        case BinOpKind::Sub: return a - b;
        case BinOpKind::Mul: return a * b;
        default: return std::nullopt;
    }
}

std::optional<Int4> int4_operand(const ir::IrExpr& e) {
    if (const auto* literal = e.get_if<ir::IrLiteral>()) {
        const auto* v = std::get_if<std::int64_t>(&literal->value);
        if (v == nullptr || *v < kInt4Min || *v > kInt4Max) return std::nullopt;
        return Int4{*v};
    }
    if (const auto* unary = e.get_if<ir::Box<ir::IrUnaryOp>>(); unary != nullptr && (*unary)->op == parse::UnaryOpKind::Minus) {
        // The server folds the minus into the literal: -2147483648 is an int4.
        if (const auto* literal = (*unary)->operand.get_if<ir::IrLiteral>()) {
            const auto* v = std::get_if<std::int64_t>(&literal->value);
            if (v == nullptr || -*v < kInt4Min || -*v > kInt4Max) return std::nullopt;
            return Int4{-*v};
        }
        auto inner = int4_operand((*unary)->operand);
        if (!inner || !inner->value) return inner;
        return Int4{-*inner->value};
    }
    if (const auto* bin = e.get_if<ir::Box<ir::IrBinOp>>()) {
        const auto& b = **bin;
        if (b.op == BinOpKind::Add || b.op == BinOpKind::Sub || b.op == BinOpKind::Mul) {
            // An operator over two int4 values was left in int4 only because its value fits.
            auto l = int4_operand(b.left);
            auto r = int4_operand(b.right);
            if (!l || !r) return std::nullopt;
            if (l->value && r->value) return Int4{apply(b.op, *l->value, *r->value)};
            return Int4{};
        }
        // Any other operator (a coalesce, a remainder) is an int4 when its type is.
    }
    if (e.get_if<ir::Box<ir::IrTypeCast>>() != nullptr) {
        const auto& cast = **e.get_if<ir::Box<ir::IrTypeCast>>();
        if (cast.pg_type == "int4" || cast.pg_type == "int2") return Int4{};
        return std::nullopt;
    }
    const auto t = infer_ir_type(e);
    if (t && (*t == "int4" || *t == "int2" || *t == kIntLiteral)) return Int4{};
    return std::nullopt;
}

// Whether `left op right` (+, - or *) is computed by the server in int4 and may
// leave it: an integer literal is an int64, but the server reads a small one as
// an int4, so 2147483647 + 1, 60 * 60 * 24 * 365 * 100 or an int4 value times a
// literal would overflow at 2^31 where the query language's int8 does not. An
// operation of literals whose value fits is left as written.
bool computed_past_int4(BinOpKind op, const ir::IrExpr& left, const ir::IrExpr& right) {
    const auto l = int4_operand(left);
    const auto r = int4_operand(right);
    if (!l || !r) return false;
    const auto tl = infer_ir_type(left);
    const auto tr = infer_ir_type(right);
    if (!tl || !tr || arithmetic_result_type(op, *tl, *tr) != std::optional<std::string_view>("int8")) return false;
    if (!l->value || !r->value) return true;
    const auto value = apply(op, *l->value, *r->value);
    return !value || *value < kInt4Min || *value > kInt4Max;
}

// PostgreSQL adds an interval to a date as a timestamp and subtracts two dates
// as their count of days, an integer: a local date moved by a duration stays a
// local date, and the difference of two is a duration of days. None for any
// other operands, which PostgreSQL already types as the language does.
std::optional<ir::IrExpr> local_date_arithmetic(BinOpKind op, ir::IrExpr& left, ir::IrExpr& right) {
    if (op != BinOpKind::Add && op != BinOpKind::Sub) return std::nullopt;
    const auto tl = infer_ir_type(left);
    const auto tr = infer_ir_type(right);
    if (!tl || !tr) return std::nullopt;
    if (op == BinOpKind::Sub && *tl == "date" && *tr == "date") {
        ir::IrFunctionCall days;
        days.name = "make_interval";
        days.args.push_back(std::move(left));
        days.args.push_back(std::move(right));
        days.sql_template = "make_interval(days => ($1 - $2))";
        days.return_pg_type = "interval";
        return ir::IrExpr(std::move(days));
    }
    if (arithmetic_result_type(op, *tl, *tr) != std::optional<std::string_view>("date")) return std::nullopt;
    ir::IrExpr moved(ir::IrBinOp{.left = std::move(left), .op = op, .right = std::move(right)});
    return ir::IrExpr(ir::IrTypeCast{.expr = std::move(moved), .pg_type = "date", .tuple_shape = std::nullopt});
}

bool is_array_value(const ir::IrExpr& e) {
    if (ir::as_built(e).is<ir::IrExpr::Array>()) return true;
    const auto t = infer_ir_type(e);
    return t && t->ends_with("[]");
}

// An array written out, typed or not, is there whatever its elements.
bool written_array(const ir::IrExpr& e) {
    if (const auto* cast = e.get_if<ir::Box<ir::IrTypeCast>>()) return written_array((*cast)->expr);
    return e.is<ir::IrExpr::Array>();
}

// PostgreSQL joins an array with a null as with an empty array; a missing array
// has no value to join, as a missing text has none (`'a' ++ <str>{}`).
std::optional<ir::IrExpr> array_concatenation(BinOpKind op, ir::IrExpr& left, ir::IrExpr& right) {
    if (op != BinOpKind::Concat || !(is_array_value(left) || is_array_value(right))) return std::nullopt;
    // A query parameter is typed by the server where it is first read, which the
    // test for a missing value would be: it is read as the other array's type.
    for (auto [operand, other] : {std::pair{&left, &right}, std::pair{&right, &left}}) {
        const auto type = operand->is<ir::IrExpr::Param>() ? ir_value_type(*other) : std::nullopt;
        if (type && type->ends_with("[]")) *operand = ir::build::cast(std::move(*operand), *type);
    }
    std::vector<ir::IrExpr> present;
    for (const ir::IrExpr* operand : {&left, &right}) {
        if (!written_array(*operand) && !operand->is<ir::IrExpr::Param>()) present.push_back(ir_is_not_null(*operand));
    }
    ir::IrExpr joined(ir::IrBinOp{.left = std::move(left), .op = op, .right = std::move(right)});
    auto all = and_conditions(std::move(present));
    if (!all) return joined;
    return ir::build::if_else(std::move(*all), std::move(joined), ir::build::null());
}

}  // namespace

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
    if (auto dated = local_date_arithmetic(op, left, right)) return std::move(*dated);
    if (auto joined = array_concatenation(op, left, right)) return std::move(*joined);
    if (op == BinOpKind::Add || op == BinOpKind::Sub || op == BinOpKind::Mul) {
        if (computed_past_int4(op, left, right)) {
            left = ir::IrExpr(ir::IrTypeCast{.expr = std::move(left), .pg_type = "int8", .tuple_shape = std::nullopt});
        }
    }
    // An integer whose type only inference knows (a sub-select's column) is
    // typed as one, so that the writer divides it as an integer: the server's
    // division of two integers rounds towards zero, where `//` floors.
    if (op == BinOpKind::FloorDiv) {
        const auto type = arithmetic_result_type(op, infer_ir_type(left).value_or(""), infer_ir_type(right).value_or(""));
        if (type && is_int(*type)) {
            for (ir::IrExpr* operand : {&left, &right}) {
                if (ir::is_integer_expr(*operand)) continue;
                *operand = ir::IrExpr(
                    ir::IrTypeCast{.expr = std::move(*operand), .pg_type = "int8", .tuple_shape = std::nullopt});
            }
        } else if (type == "numeric") {
            // Typed on its face, so that the writer floors decimals exactly: the
            // server rounds a numeric quotient to a scale of its own choosing,
            // and 2.99999999999999999999 / 3 rounds up to 1.
            for (ir::IrExpr* operand : {&left, &right}) {
                if (ir::is_numeric_cast(*operand)) continue;
                *operand = ir::IrExpr(
                    ir::IrTypeCast{.expr = std::move(*operand), .pg_type = "numeric", .tuple_shape = std::nullopt});
            }
        }
        return ir::IrExpr(ir::IrBinOp{.left = std::move(left), .op = op, .right = std::move(right)});
    }
    auto floating = [](std::optional<std::string_view> t) { return t && (is_float_type(*t) || *t == kFloatLiteral); };
    if (op != BinOpKind::Mod || !(floating(infer_ir_type(left)) || floating(infer_ir_type(right)))) {
        return ir::IrExpr(ir::IrBinOp{.left = std::move(left), .op = op, .right = std::move(right)});
    }
    // A float reaches numeric through its text, the shortest one that reads back
    // as it: PostgreSQL's own cast keeps 15 digits, so 123456789.12345679 % 1 was
    // 0.123457.
    auto numeric = [&floating](ir::IrExpr e) {
        if (floating(infer_ir_type(e))) {
            e = ir::IrExpr(ir::IrTypeCast{.expr = std::move(e), .pg_type = "text", .tuple_shape = std::nullopt});
        }
        return ir::IrExpr(ir::IrTypeCast{.expr = std::move(e), .pg_type = "numeric", .tuple_shape = std::nullopt});
    };
    ir::IrExpr remainder(ir::IrBinOp{.left = numeric(std::move(left)), .op = op, .right = numeric(std::move(right))});
    return ir::IrExpr(ir::IrTypeCast{.expr = std::move(remainder), .pg_type = "float8", .tuple_shape = std::nullopt});
}

ir::IrExpr least_int4_as_int8(ir::IrExpr argument) {
    const auto value = int4_operand(argument);
    if (!value || value->value != kInt4Min) return argument;
    return ir::IrExpr(ir::IrTypeCast{.expr = std::move(argument), .pg_type = "int8", .tuple_shape = std::nullopt});
}

}  // namespace zorva::compiler
