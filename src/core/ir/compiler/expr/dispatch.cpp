// The expression switch: each of the syntax tree's expression kinds to the
// construct that compiles it, and the few kinds compiled here.
//
// compile_expr_ctx and the constructs it calls directly are frames of every
// level of nesting, so they keep their own work out of line and take the
// context by reference: a deep query must fail on the nesting bound, not run
// out of stack first.
#include <memory>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/nesting.hpp"
#include "core/ir/row_calls.hpp"

namespace zorva::compiler {
namespace {

// Whether `value` is a text literal beside a value of `type`, a type of the
// schema (quoted): the server reads it as a value of that type (an enum's label).
bool text_literal_of_schema_type(const ir::IrExpr& value, std::string_view type) noexcept {
    const auto* literal = value.get_if<ir::IrLiteral>();
    return literal != nullptr && std::holds_alternative<std::string>(literal->value) && type.starts_with('"');
}

// The two branches give values of one type, as the server's CASE needs them to:
// a literal takes the other branch's type, a branch of no known type takes any.
void check_branch_types(const ir::IrExpr& if_, const ir::IrExpr& else_) {
    const auto type_of = [](const ir::IrExpr& branch) -> std::optional<std::string> {
        if (yields_array(branch)) return set_element_type(branch);
        const auto t = infer_ir_type(branch);
        return t ? std::optional<std::string>(*t) : std::nullopt;
    };
    const auto a = type_of(if_);
    const auto b = type_of(else_);
    if (a && b && !types_compatible(*a, *b) && !text_literal_of_schema_type(if_, *b) &&
        !text_literal_of_schema_type(else_, *a)) {
        fail(Compiler::type_err(fmt::format("operator 'IF' cannot be applied to operands of type '{}' and '{}'",
                                            pg_type_to_vexl(*a), pg_type_to_vexl(*b))));
    }
}

[[noreturn, gnu::cold, gnu::noinline]] void refuse_union() {
    fail(Compiler::type_err("union is not valid in expression context"));
}

[[noreturn, gnu::cold, gnu::noinline]] void not_built_kind() {
    not_built("an expression kind the switch does not list");
}

}  // namespace

ir::IrExpr Compiler::compile_expr_ctx(const parse::Expr& expr, ExprContext ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    NestingGuard level(nesting_depth);
    using K = parse::ExprKind;
    switch (expr.kind()) {
        case K::Literal: return compile_literal(*expr.get_if<parse::Literal>());
        case K::Parameter: return compile_parameter(*expr.get_if<parse::Expr::Parameter>());
        case K::TypeCast: return compile_type_cast(**expr.get_if<parse::Box<parse::TypeCast>>(), ctx);
        case K::IfElse: return compile_if_else(**expr.get_if<parse::Box<parse::IfElse>>(), ctx);
        case K::BinOp: return compile_binop(**expr.get_if<parse::Box<parse::BinOp>>(), ctx);
        case K::UnaryOp: return compile_unary_op(**expr.get_if<parse::Box<parse::UnaryOp>>(), ctx);
        case K::Union: {
            // Relative paths to objects: the objects every branch reaches.
            if (auto objects = try_object_branches(expr, ctx)) return std::move(*objects);
            refuse_union();
        }
        case K::Detached: return compile_detached(*expr.get_if<parse::Expr::Detached>()->expr, ctx);
        case K::TypeIs: return compile_type_is(*expr.get_if<parse::Expr::TypeIs>(), ctx);
        case K::Shape: return compile_shape_expr(**expr.get_if<parse::Box<parse::ShapeExpr>>(), ctx);
        case K::Tuple: return compile_tuple(*expr.get_if<parse::Expr::Tuple>(), ctx);
        case K::NamedTuple: return compile_named_tuple(*expr.get_if<parse::Expr::NamedTuple>(), ctx);
        case K::Array: return compile_array(*expr.get_if<parse::Expr::Array>(), ctx);
        case K::Set: return compile_set(*expr.get_if<parse::Expr::Set>(), ctx);
        case K::Except: {
            const auto& e = *expr.get_if<parse::Expr::Except>();
            return compile_set_op(ir::SetOpKind::Except, *e.left, *e.right, ctx);
        }
        case K::Intersect: {
            const auto& e = *expr.get_if<parse::Expr::Intersect>();
            return compile_set_op(ir::SetOpKind::Intersect, *e.left, *e.right, ctx);
        }
        case K::Index: return compile_index(*expr.get_if<parse::Expr::Index>(), ctx);
        case K::Slice: return compile_slice(*expr.get_if<parse::Expr::Slice>(), ctx);
        case K::PathStepOn: return compile_step_on(expr, ctx);
        case K::SubQuery: return compile_subquery_expr(*expr.get_if<parse::Expr::SubQuery>()->stmt, {}, ctx, {});
        case K::FieldAccess: return compile_field_access(*expr.get_if<parse::Expr::FieldAccess>(), ctx);
        case K::TupleIndex: return compile_tuple_index(*expr.get_if<parse::Expr::TupleIndex>(), ctx);
        case K::FunctionCall: return compile_function_call(*expr.get_if<parse::FunctionCall>(), ctx);
        case K::Global: return compile_global(shape_scope, expr.get_if<parse::Expr::Global>()->name);
        case K::GroupKey: return compile_group_key(expr.get_if<parse::Expr::GroupKey>()->name);
        case K::Path: {
            const auto& path = *expr.get_if<parse::Path>();
            return ctx.is_free() ? compile_free_path(shape_scope, path)
                                 : compile_path(shape_scope, path, *ctx.subject_type, ctx.alias);
        }
        default: not_built_kind();
    }
}

std::vector<ir::IrExpr> Compiler::compile_expr_list(const std::vector<parse::Expr>& exprs, ExprContext ctx) {
    std::vector<ir::IrExpr> out;
    out.reserve(exprs.size());
    for (const auto& e : exprs) out.push_back(compile_expr_ctx(e, ctx));
    return out;
}

// The condition first: its error is the one reported even when a branch is
// wrong too.
ir::IrExpr Compiler::compile_if_else(const parse::IfElse& ie, const ExprContext& ctx) {
    // Relative paths to objects any of which may reach several: the chosen
    // branch's objects, where one sub-select per branch holds one at most.
    if (auto objects = try_many_conditional_objects(ie, ctx)) return std::move(*objects);
    ir::Box<ir::IrIfElse> out;  // filled in place, not in this frame
    // Without an object being read, a type's paths the condition tests whole
    // (`19 in Post.views`) are the sets of every row's values.
    if (ctx.is_free()) {
        compile_into(out->condition, whole_sets_as_subselects(ie.condition, {}), ctx);
    } else {
        // A condition also in a shape's value: a test over a multi-valued path
        // is one answer for the object there, which `not` negates whole.
        ExprContext condition = ctx;
        condition.in_shape_expr = false;
        condition.each_value = false;
        compile_into(out->condition, ie.condition, condition);
    }
    // Each value of a set the condition reads a row of the statement: the
    // branch is chosen for each, where neither branch is a set.
    const bool each_condition = ctx.is_free() && ctx.each_value && yields_array(out->condition);
    if (!each_condition) out->condition = any_true(std::move(out->condition));
    compile_into(out->if_, ie.if_expr, ctx);
    compile_into(out->else_, ie.else_expr, ctx);
    check_branch_types(out->if_, out->else_);
    if (ir::runs_row_call(out->condition) || ir::runs_row_call(out->if_) || ir::runs_row_call(out->else_)) {
        return conditional_rows(std::move(out->condition), std::move(out->if_), std::move(out->else_));
    }
    if (each_condition) {
        if (!yields_array(out->if_) && !yields_array(out->else_)) {
            std::vector<ir::IrExpr> operands;
            operands.push_back(std::move(out->condition));
            operands.push_back(std::move(out->if_));
            operands.push_back(std::move(out->else_));
            return per_value(std::move(operands), [](std::vector<ir::IrExpr> v) {
                return ir::build::if_else(std::move(v[0]), std::move(v[1]), std::move(v[2]));
            });
        }
        out->condition = any_true(std::move(out->condition));
    }
    // A branch that holds the values of a multi-valued path makes the
    // conditional a set: the other branch is a set of its one value (or none).
    const bool if_values = yields_array(out->if_);
    const bool else_values = yields_array(out->else_);
    if (if_values != else_values && !is_no_value(out->if_) && !is_no_value(out->else_)) {
        out->if_ = as_array(std::move(out->if_));
        out->else_ = as_array(std::move(out->else_));
    }
    // The empty set of a type beside such a set is no array of that type.
    const auto no_array = [](ir::IrExpr& branch) {
        const auto* cast = branch.get_if<ir::Box<ir::IrTypeCast>>();
        if (cast != nullptr && is_no_value(branch) && !(*cast)->pg_type.ends_with("[]")) {
            branch = ir::build::cast(ir::build::null(), (*cast)->pg_type + "[]");
        }
    };
    if (if_values && !else_values) no_array(out->else_);
    if (else_values && !if_values) no_array(out->if_);
    return ir::IrExpr(std::move(out));
}

[[gnu::noinline]] void Compiler::compile_into(ir::IrExpr& slot, const parse::Expr& expr, const ExprContext& ctx) {
    slot = compile_expr_ctx(expr, ctx);
}

ir::IrExpr Compiler::compile_step_on(const parse::Expr& expr, const ExprContext& ctx) {
    if (auto walked = try_compile_walk_off_subquery(expr, ctx)) return std::move(*walked);
    fail(type_err("a type intersection, link property or backlink needs a path, a binding or a sub-select to walk off"));
}

// `detached e` reads nothing of the current subject: its paths start afresh.
ir::IrExpr Compiler::compile_detached(const parse::Expr& operand, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const auto root = ctx.is_free() ? std::nullopt : find_path_root_in_expr(operand);
    if (!root) return compile_expr_ctx(operand, ExprContext::free(shape_scope));
    // Held off the stack: this frame is one of every level of nesting.
    auto select = std::make_unique<parse::SelectStmt>();
    select->result = operand;
    if (auto aggregate = aggregate_over_root_values(shape_scope, *select, select->result,
                                                    *root)) return std::move(*aggregate);
    const auto* path = operand.get_if<parse::Path>();
    ir::IrPathSelect rows = path != nullptr ? compile_path_select_with_tail(shape_scope, *select, *path, {}, false, 0,
                                                                            {})
                                            : compile_expr_as_path_select(shape_scope, *select, select->result, *root,
                                                                          false);
    // The values (or objects) of every row of the root are a set; an aggregate
    // of them, one value.
    const auto* call = operand.get_if<parse::FunctionCall>();
    const bool aggregated = call != nullptr && aggregate_sql_name(effective_namespace(call->module), call->name);
    if (aggregated) return ir::IrExpr::PathSubquery{std::move(rows)};
    // A type test of the objects a path reaches: a row that reaches none adds
    // no value to the set.
    if (auto* read = rows.result.get_if<ir::IrPathResult::Scalar>();
        read != nullptr && operand.is<parse::Expr::TypeIs>() && !yields_array(read->value)) {
        ir::IrExpr present = ir_is_not_null(read->value);
        rows.filter = rows.filter ? ir::build::and_(std::move(*rows.filter), std::move(present)) : std::move(present);
    }
    if (auto* read = rows.result.get_if<ir::IrPathResult::Scalar>(); read != nullptr && yields_array(read->value)) {
        std::vector<ir::IrExpr> values;
        values.push_back(std::move(read->value));
        read->value = ir::build::call("unnest", std::move(values));
    }
    return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(rows)});
}

}  // namespace zorva::compiler
