// Unary operators. `distinct` marks the select under a set-valued operand; over
// one value it changes nothing.
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/set_values.hpp"

namespace zorva::compiler {
namespace {

bool is_column(const ir::IrExpr& e, std::string_view alias, std::string_view column) {
    const auto* c = e.get_if<ir::IrExpr::ColumnRef>();
    return c != nullptr && c->alias == alias && c->column == column;
}

// PostgreSQL takes `SELECT DISTINCT v ... ORDER BY x` only when x is v.
void refuse_foreign_ordering(const std::vector<ir::IrSort>& order_by, const auto& is_selected) {
    for (const auto& item : order_by) {
        if (!is_selected(item.expr)) {
            fail(Compiler::type_err("distinct with an ordering by another expression is not supported here"));
        }
    }
}

void mark_distinct(ir::IrExpr& e) {
    // The objects of several walks: each once, though two walks reach it.
    if (auto* u = e.get_if<ir::IrExpr::ObjectPathUnion>()) {
        u->distinct = true;
        return;
    }
    ir::IrPathSelect* path = nullptr;
    if (auto* from = e.get_if<ir::IrExpr::ArrayFromSelect>()) {
        if (auto* s = from->source->get_if<ir::IrArraySource::Select>()) {
            const auto* bound = s->select.rows.size() == 1 ? s->select.rows[0].get_if<ir::IrRowSource::Bound>() : nullptr;
            const auto* first = bound == nullptr || bound->shape.empty()
                                    ? nullptr
                                    : bound->shape.front().get_if<ir::IrScalarPointer>();
            const std::string alias = bound != nullptr ? bound->source.alias : std::string();
            const std::string column = first != nullptr ? first->column : std::string("id");
            refuse_foreign_ordering(s->select.order_by,
                                    [&](const ir::IrExpr& x) { return is_column(x, alias, column); });
            s->select.distinct = true;
        }
        if (auto* p = from->source->get_if<ir::IrArraySource::PathSelect>()) path = p->path.get();
    } else if (auto* sub = e.get_if<ir::IrExpr::PathSubquery>()) {
        path = sub->path.get();
    }
    if (path == nullptr) return;
    const auto* scalar = path->result.get_if<ir::IrPathResult::Scalar>();
    const auto* value = scalar != nullptr ? scalar->value.get_if<ir::IrExpr::ColumnRef>() : nullptr;
    refuse_foreign_ordering(path->order_by, [&](const ir::IrExpr& x) {
        return value != nullptr && is_column(x, value->alias, value->column);
    });
    path->distinct = true;
}

}  // namespace

ir::IrExpr Compiler::compile_unary_op(const parse::UnaryOp& unary, const ExprContext& ctx) {
    if (unary.op == parse::UnaryOpKind::Exists) return compile_exists_ctx(unary.operand, ctx);
    if (unary.op == parse::UnaryOpKind::Distinct) return compile_distinct(unary.operand, ctx);
    // not and unary minus take any operand: the operand's type is not checked.
    ir::Box<ir::IrUnaryOp> out;  // filled in place, not in this frame
    out->op = unary.op;
    compile_into(out->operand, unary.operand, ctx);
    if (yields_array(out->operand)) {
        // A test over a multi-valued path standing as a condition (a filter's,
        // outside a shape's value and a quantifier's argument) is one answer
        // for the object, whether some value passes it: `not` negates that
        // answer, as it does the existence test a comparison over a
        // multi-link is. In a shape's value each value keeps its own.
        if (unary.op == parse::UnaryOpKind::Not && !ctx.is_free() && !ctx.in_shape_expr && !ctx.each_value &&
            any_or_all_depth == 0) {
            out->operand = any_true(std::move(out->operand));
            return ir::IrExpr(std::move(out));
        }
        return negate_each(unary.op, std::move(out->operand));
    }
    // Rows at statement level (`not (array_unpack(a) = array_unpack(b))`): a
    // row for each, where PostgreSQL takes no rows under `NOT`.
    if (unary.op == parse::UnaryOpKind::Not &&
        (unpacked_array(out->operand) != nullptr || (ctx.is_free() && holds_row_call(unary.operand)))) {
        return unnest_set(negate_each(unary.op, rows_as_set(std::move(out->operand))));
    }
    return ir::IrExpr(std::move(out));
}

// Over a set of values, one result per value.
[[gnu::noinline]] ir::IrExpr Compiler::negate_each(parse::UnaryOpKind op, ir::IrExpr values) {
    std::vector<ir::IrExpr> operands;
    operands.push_back(std::move(values));
    return per_value(std::move(operands), [op](std::vector<ir::IrExpr> v) {
        return ir::IrExpr(ir::IrUnaryOp{.op = op, .operand = std::move(v[0])});
    });
}

[[gnu::noinline]] ir::IrExpr Compiler::compile_distinct(const parse::Expr& operand, const ExprContext& ctx) {
    ir::IrExpr out = compile_expr_ctx(operand, ctx);
    mark_distinct(out);
    return out;
}

}  // namespace zorva::compiler
