// The one entry through which a path becomes a path select: the walk, then the
// fan-out of joined interface types and the guard that drops rows whose value is
// null (a path to a missing value yields no element, not a null one).
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// Every kind of join carries the row source it reaches.
template <class Join>
auto& join_target(Join& join) {
    using I = ir::IrPathJoin;
    if (auto* j = join.template get_if<I::Single>()) return j->target;
    if (auto* j = join.template get_if<I::Multi>()) return j->target;
    if (auto* j = join.template get_if<I::BacklinkSingle>()) return j->target;
    if (auto* j = join.template get_if<I::Function>()) return j->target;
    if (auto* j = join.template get_if<I::Lateral>()) return j->target;
    return join.template get_if<I::BacklinkMulti>()->target;
}

const ir::IrExpr& without_casts(const ir::IrExpr& e) {
    const ir::IrExpr* v = &e;
    while (const auto* cast = v->get_if<ir::Box<ir::IrTypeCast>>()) v = &(*cast)->expr;
    return *v;
}

}  // namespace

bool Compiler::needs_not_null_guard(const ir::IrPathSelect& select, const ir::IrExpr& value) {
    const ir::IrExpr& v = without_casts(value);
    if (v.is<ir::IrExpr::Subquery>() || v.is<ir::IrExpr::CompositeField>() || v.is<ir::IrExpr::JsonbField>() ||
        v.is<ir::IrExpr::JsonbIndex>()) {
        return true;
    }
    const auto* col = v.get_if<ir::IrExpr::ColumnRef>();
    if (col == nullptr) return false;
    const ir::IrSource* source = select.root.alias == col->alias ? &select.root : nullptr;
    for (const auto& join : select.joins) {
        if (source != nullptr) break;
        const ir::IrSource& target = join_target(join);
        if (target.alias == col->alias) source = &target;
    }
    if (source == nullptr) return true;
    const auto type = unless_failed([&] { return &resolve_type(source->row_kind.object_type_name()); });
    if (!type) return true;
    const auto* property = resolve_property(**type, col->column);
    return property == nullptr || property->nullable;
}

ir::IrPathSelect Compiler::compile_path_select_with_tail(const ShapeScope& shape_scope, const parse::SelectStmt& tail,
                                                         const parse::Path& path,
                                                         std::span<const parse::ShapeElement> shape, bool distinct,
                                                         std::size_t tail_steps,
                                                         const std::vector<parse::SortExpr>& order) {
    ir::IrPathSelect out = [&] {
        Scoped extra_order(pending_order_by, order);
        return compile_path_select_inner(shape_scope, tail, path, shape, distinct, tail_steps);
    }();

    for (auto& join : out.joins) {
        // A function's rows are its own, whatever tables the type has.
        if (join.is<ir::IrPathJoin::Function>()) continue;
        ir::IrSource& target = join_target(join);
        if (!target.poly && target.table() != nullptr) target.poly = poly_fanout_for(target.row_kind.object_type_name());
    }

    const auto* scalar = out.result.get_if<ir::IrPathResult::Scalar>();
    // The distinct values of a walk are ordered only by themselves: an ordering
    // by anything else would give a value once for each of its keys.
    if (scalar != nullptr && distinct) {
        const auto* value = without_casts(scalar->value).get_if<ir::IrExpr::ColumnRef>();
        for (const auto& item : out.order_by) {
            const auto* key = without_casts(item.expr).get_if<ir::IrExpr::ColumnRef>();
            if (value == nullptr || key == nullptr || key->alias != value->alias || key->column != value->column) {
                fail(type_err("distinct with an ordering by another expression is not supported here"));
            }
        }
    }
    if (scalar != nullptr && needs_not_null_guard(out, scalar->value)) {
        ir::IrExpr guard = [&] {
            if (!scalar->tuple_shape) return ir_is_not_null(scalar->value);
            // A composite value with some null fields is still a value.
            ir::IrFunctionCall call;
            call.args.push_back(scalar->value);
            call.sql_template = "($1 IS DISTINCT FROM NULL)";
            return ir::IrExpr(std::move(call));
        }();
        std::vector<ir::IrExpr> conditions;
        if (out.filter) conditions.push_back(std::move(*out.filter));
        conditions.push_back(std::move(guard));
        out.filter = and_conditions(std::move(conditions));
    }
    return out;
}

}  // namespace zorva::compiler
