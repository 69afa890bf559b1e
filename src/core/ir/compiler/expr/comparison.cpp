// Comparisons with values that may be sets: the comparison at the end of a
// path, and the test whether a compiled value holds the rows of a set.
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/set_values.hpp"

namespace zorva::compiler {
namespace {

bool limited_to_one(const ir::IrPathSelect& path) {
    if (!path.limit) return false;
    const auto* lit = path.limit->get_if<ir::IrLiteral>();
    const auto* n = lit ? std::get_if<std::int64_t>(&lit->value) : nullptr;
    return n && *n == 1;
}

ir::IrExpr binop(ir::IrExpr left, parse::BinOpKind op, ir::IrExpr right) {
    return ir::IrExpr(ir::IrBinOp{.left = std::move(left), .op = op, .right = std::move(right)});
}

}  // namespace

bool Compiler::is_set_expr(const ir::IrExpr& expr) const {
    if (expr.is<ir::IrExpr::ArrayFromSelect>()) return true;
    // An assertion over a set gives back the set it checked.
    if (const auto* call = expr.get_if<ir::IrFunctionCall>();
        call != nullptr && call->schema == "_zorva" && (call->name == "assert_exists" || call->name == "assert_distinct") &&
        !call->args.empty()) {
        return is_set_expr(call->args.front());
    }
    if (const auto* ref = expr.get_if<ir::IrExpr::CteRef>()) return multi_row_ctes.contains(ref->name);
    const ir::IrPathSelect* path = nullptr;
    if (const auto* p = expr.get_if<ir::IrExpr::PathSubquery>()) path = p->path.get();
    if (const auto* p = expr.get_if<ir::IrExpr::ObjectPathSubquery>()) path = p->path.get();
    if (!path || !path->root.table.starts_with("@cte:")) return false;
    return multi_row_ctes.contains(std::string_view(path->root.table).substr(5)) && !limited_to_one(*path);
}

parse::BinOpKind Compiler::membership_op(parse::BinOpKind op, const ir::IrExpr& right) const {
    if (op != parse::BinOpKind::In && op != parse::BinOpKind::NotIn) return op;
    if (is_set_expr(right) || is_array_expr(right)) return op;
    const auto type = infer_ir_type(right);
    if (!type || type->ends_with("[]")) return op;
    return op == parse::BinOpKind::In ? parse::BinOpKind::Eq : parse::BinOpKind::Ne;
}

ir::IrExpr Compiler::apply_comparison(ir::IrExpr expr, std::optional<PathComparison> comparison) {
    if (!comparison) return ir_is_not_null(std::move(expr));
    auto [left, right] = comparison->swapped ? std::pair(std::move(comparison->value), std::move(expr))
                                             : std::pair(std::move(expr), std::move(comparison->value));
    const parse::BinOpKind op = comparison->op;
    if (op == parse::BinOpKind::And || op == parse::BinOpKind::Or) {
        left = any_true(std::move(left));
        right = any_true(std::move(right));
    }
    if (op == parse::BinOpKind::Eq || op == parse::BinOpKind::Ne) {
        const bool left_set = is_set_expr(left);
        if (left_set != is_set_expr(right)) {
            ir::IrExpr in = left_set ? binop(std::move(right), parse::BinOpKind::In, std::move(left))
                                     : binop(std::move(left), parse::BinOpKind::In, std::move(right));
            if (op == parse::BinOpKind::Eq) return in;
            return ir::IrExpr(ir::IrUnaryOp{.op = parse::UnaryOpKind::Not, .operand = std::move(in)});
        }
    }
    if (auto some = some_value_comparison(left, op, right)) return std::move(*some);
    const parse::BinOpKind written = membership_op(op, right);
    return binop(std::move(left), written, std::move(right));
}

}  // namespace zorva::compiler
