// Binary operators. Most become one operator node after a check that the two
// operand types may meet; before that, the forms whose operands hold several
// values (sets, multi-links, backlinks, paths through them) are given to the
// constructs that compile them, in a fixed order.
#include <fmt/format.h>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/arithmetic.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

using parse::BinOpKind;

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

bool is_ordering(BinOpKind op) noexcept {
    return op == BinOpKind::Lt || op == BinOpKind::Le || op == BinOpKind::Gt || op == BinOpKind::Ge;
}

const parse::Path* relative_path(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    return path && path->partial ? path : nullptr;
}

template <class Step>
const Step* first_step(const parse::Path& path) {
    return path.steps.empty() ? nullptr : std::get_if<Step>(&path.steps.front().node);
}

// Whether the chain of `??` is made of relative paths alone.
bool coalesce_of_relative_paths(const parse::Expr& e) {
    if (const auto* b = e.get_if<parse::Box<parse::BinOp>>()) {
        return (*b)->op == BinOpKind::Coalesce && coalesce_of_relative_paths((*b)->left) &&
               coalesce_of_relative_paths((*b)->right);
    }
    return relative_path(e) != nullptr;
}

// The operand a comparison over a path reads the path from: the left one when
// it is a path at all, else the right one.
const parse::Path* compared_path(const parse::BinOp& b) {
    if (b.left.is<parse::Path>()) return relative_path(b.left);
    return relative_path(b.right);
}

ir::IrExpr binop(ir::IrExpr left, BinOpKind op, ir::IrExpr right) {
    return ir::IrExpr(ir::IrBinOp{.left = std::move(left), .op = op, .right = std::move(right)});
}

// A value as an array: arrays as they are, one value as an array of itself
// without the null.
ir::IrExpr as_array(ir::IrExpr e) {
    if (yields_array(e)) return e;
    ir::IrFunctionCall call;
    call.name = "array_remove";
    call.args.push_back(std::move(e));
    call.sql_template = "array_remove(ARRAY[$1], NULL)";
    return ir::IrExpr(std::move(call));
}

// `a ?? b` over arrays: a when it has elements, else b.
ir::IrExpr coalesce_arrays(ir::IrExpr left, ir::IrExpr right) {
    ir::IrExpr a = as_array(std::move(left));
    ir::IrExpr b = as_array(std::move(right));
    ir::IrFunctionCall nonempty;
    nonempty.name = "cardinality";
    nonempty.args.push_back(a);
    nonempty.sql_template = "(cardinality($1) > 0)";
    return ir::IrExpr(ir::IrIfElse{.condition = ir::IrExpr(std::move(nonempty)), .if_ = std::move(a), .else_ = std::move(b)});
}

}  // namespace

ir::IrExpr Compiler::compile_binop(const parse::BinOp& b, ExprContext ctx) {
    const BinOpKind op = b.op;
    // 1. `??` over relative paths to objects reads the objects of the first path
    //    that reaches any.
    if (op == BinOpKind::Coalesce && !ctx.is_free() && coalesce_of_relative_paths(b.left) &&
        coalesce_of_relative_paths(b.right)) {
        not_built("coalesces of relative paths");
    }

    // 2. One result per element of a set of objects or of a multi-valued path.
    if (auto elementwise = try_elementwise_in(b, ctx)) return std::move(*elementwise);

    // 3. Comparisons over backlinks and multi-links become existence tests.
    if (!ctx.is_free() && !is_arithmetic(op) && op != BinOpKind::Coalesce && op != BinOpKind::Concat) {
        if (auto test = try_backlink_exists(b, *ctx.subject_type, ctx.alias)) return std::move(*test);
        if (const parse::Path* path = compared_path(b)) {
            const auto* name = first_step<parse::PathStep::Name>(*path);
            if (name && resolve_multilink(*ctx.subject_type, name->name)) not_built("comparisons over multi-links");
        }
    }

    // 4. `x in {a, b}`: the set's elements as an array, without a type check.
    if (op == BinOpKind::In || op == BinOpKind::NotIn) {
        if (const auto* set = b.right.get_if<parse::Expr::Set>()) {
            ir::IrExpr left = compile_expr_ctx(b.left, ctx);
            return binop(std::move(left), op, ir::IrExpr(ir::IrExpr::Array{compile_expr_list(set->elements, ctx)}));
        }
    }

    // 5. Objects returned by a schema function compare by their id.
    if (op == BinOpKind::Eq || op == BinOpKind::Ne) {
        for (const parse::Expr* side : {&b.left, &b.right}) {
            const auto* call = side->get_if<parse::FunctionCall>();
            if (call && resolve_object_fn(*call)) not_built("comparisons with objects returned by functions");
        }
    }

    // 6. The operator itself.
    ir::IrExpr left = compile_expr_ctx(b.left, ctx);
    ir::IrExpr right = compile_expr_ctx(b.right, ctx);
    if (is_ordering(op) && yields_array(left) != yields_array(right)) {
        left = set_walk_as_scalar(std::move(left));
        right = set_walk_as_scalar(std::move(right));
    }
    if (op == BinOpKind::Coalesce && (yields_array(left) || yields_array(right))) {
        return coalesce_arrays(std::move(left), std::move(right));
    }
    if (op == BinOpKind::Eq || op == BinOpKind::Ne) {
        const bool left_set = is_set_expr(left);
        const bool right_set = is_set_expr(right);
        if (left_set != right_set && !(left_set ? is_array_expr(right) : is_array_expr(left))) {
            ir::IrExpr in = left_set ? binop(std::move(right), BinOpKind::In, std::move(left))
                                     : binop(std::move(left), BinOpKind::In, std::move(right));
            if (op == BinOpKind::Eq) return in;
            return ir::IrExpr(ir::IrUnaryOp{.op = parse::UnaryOpKind::Not, .operand = std::move(in)});
        }
    }
    auto [l, r, tuple_valued] = reconcile_tuple_comparison(std::move(left), std::move(right), ctx.subject_type);
    if (!tuple_valued) {
        const auto lt = infer_ir_type(l);
        const auto rt = infer_ir_type(r);
        if (lt && rt && !types_compatible(*lt, *rt) && !datetime_arithmetic_compatible(op, *lt, *rt)) {
            fail(type_err(fmt::format("operator '{}' cannot be applied to operands of type '{}' and '{}'",
                                      parse::display_text(op), pg_type_to_vexl(*lt), pg_type_to_vexl(*rt))));
        }
    }
    l = true_division_operand(op, std::move(l), r);
    return binop(std::move(l), op, std::move(r));
}

std::optional<ir::IrExpr> Compiler::try_elementwise_in(const parse::BinOp& b, ExprContext ctx) {
    const BinOpKind op = b.op;
    const bool membership = op == BinOpKind::In || op == BinOpKind::NotIn;
    if (!membership && op != BinOpKind::Eq && op != BinOpKind::Ne) return std::nullopt;

    if (membership && (in_shape_expr || any_or_all_depth > 0)) {
        const auto* path = b.left.get_if<parse::Path>();
        const auto* name = path && !path->partial && path->steps.size() == 1
                               ? std::get_if<parse::PathStep::Name>(&path->steps.front().node)
                               : nullptr;
        if (name && (unless_failed([&] { return &resolve_type(name->name); }) ||
                     (binding_types.contains(name->name) && binding_types.find(name->name)->second.contains("::")))) {
            not_built("membership tests over every object of a set");
        }
    }
    if ((in_shape_expr || all_depth > 0) && !ctx.is_free() && relative_path(b.left)) {
        not_built("comparisons over each value of a path");
    }
    return std::nullopt;
}

std::tuple<ir::IrExpr, ir::IrExpr, bool> Compiler::reconcile_tuple_comparison(ir::IrExpr left, ir::IrExpr right,
                                                                              const schema::TypeDescriptor* subject) {
    if (!subject) return {std::move(left), std::move(right), false};
    auto tuple_property = [&](const ir::IrExpr& e) -> const schema::PropertyDescriptor* {
        const auto* col = e.get_if<ir::IrExpr::ColumnRef>();
        const auto* p = col ? resolve_property(*subject, col->column) : nullptr;
        return p && (p->pg_type.starts_with("__nt__:") || p->tuple_members) ? p : nullptr;
    };
    const auto* lp = tuple_property(left);
    const auto* rp = tuple_property(right);
    if ((lp != nullptr) != (rp != nullptr)) not_built("comparisons of tuple-valued properties with other values");
    return {std::move(left), std::move(right), lp != nullptr};
}

}  // namespace zorva::compiler
