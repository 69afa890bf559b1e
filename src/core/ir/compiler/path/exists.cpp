// `exists x`: whether the operand yields anything, by the cheapest test its
// kind allows. A property or single link is a non-null column; a multi-link or
// a link through a junction is a junction row of the current object; a
// sub-select is a row of its source; anything else a non-null value.
#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/row_calls.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {


ir::IrExpr exists(ir::IrExpr operand) { return ir::build::unary(ir::UnaryOpKind::Exists, std::move(operand)); }

}  // namespace

// Every level of nesting passes here: the work is kept out of this frame.
ir::IrExpr Compiler::compile_exists_ctx(const parse::Expr& operand, const ExprContext& ctx) {
    if (const auto* path = operand.get_if<parse::Path>()) {
        if (path->partial && !ctx.is_free() && !path->steps.empty()) {
            const parse::PathStep& first = path->steps.front();
            if (std::holds_alternative<parse::PathStep::Backlink>(first.node)) return compile_backlink_exists(*path, ctx);
            if (path->steps.size() == 1) return compile_step_exists(first, ctx);
            if (auto chain = try_link_chain_exists(*path, ctx)) return std::move(*chain);
        }
        const auto* name = path->steps.size() == 1 ? std::get_if<parse::PathStep::Name>(&path->steps[0].node) : nullptr;
        if (!path->partial && name && cte_binding_type(name->name)) return compile_binding_exists(name->name);
        // Without an object being read, a type (`exists Post`) or a path of its
        // rows (`exists Post.title`) is the set of every row's: whether it has any.
        const bool type_rows = names_schema_type(operand) ||
                               (path->steps.size() >= 2 && find_path_root_in_expr(operand) &&
                                !cte_object_type(*find_path_root_in_expr(operand)));
        if (ctx.is_free() && !path->partial && type_rows) {
            parse::SelectStmt rows;
            rows.result = operand;
            return compile_subselect_exists(parse::Stmt(std::move(rows)), ctx);
        }
    } else if (const auto* sub = operand.get_if<parse::Expr::SubQuery>()) {
        return compile_subselect_exists(*sub->stmt, ctx);
    }
    return compile_value_exists(operand, ctx);
}

[[gnu::noinline]] ir::IrExpr Compiler::compile_backlink_exists(const parse::Path& path, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    return compile_backlink_as_exists(shape_scope, path.steps, std::nullopt, schema::qualified_name(*ctx.subject_type),
                                      ctx.alias);
}

[[gnu::noinline]] ir::IrExpr Compiler::compile_binding_exists(const std::string& name) {
    const bool objects = cte_binding_type(name)->rows_by_id();
    return ir::IrExpr(ir::IrExpr::ExistsOverCte{.cte = cte_sql_name(name),
                                                .column = objects ? std::nullopt : std::optional<std::string>("v")});
}

// A parameter, a cast or any other value: whether it holds anything.
[[gnu::noinline]] ir::IrExpr Compiler::compile_value_exists(const parse::Expr& operand, const ExprContext& ctx) {
    if (const auto* parameter = operand.get_if<parse::Expr::Parameter>()) {
        return ir_is_not_null(ir::IrExpr(ir::IrExpr::Param{param_index(parameter->name)}));
    }
    if (auto objects = try_object_branches(operand, ctx)) return value_exists(std::move(*objects));
    if (auto values = try_values_exist(operand, ctx)) return std::move(*values);
    ir::IrExpr value = compile_expr_ctx(operand, ctx);
    if (operand.is<parse::Box<parse::TypeCast>>()) return ir_is_not_null(std::move(value));
    return value_exists(std::move(value));
}

[[gnu::noinline]] ir::IrExpr Compiler::value_exists(ir::IrExpr value) {
    // A tuple with an element that is a set is the set of its tuples: there is
    // one where each such set has a value.
    if (tuple_holds_set(value)) value = tuples_of_sets(std::move(value));
    // What gives rows (a set-returning call, or a tuple or an array built of
    // one) is one set, whether it has any: not a test per row, which would give
    // a row per value and none for no value. Rows that are arrays are asked
    // for as the call gives them.
    if (!yields_array(value) && ir::runs_row_call(value)) {
        const auto type = ir_value_type(value);
        if (type && type->ends_with("]")) {
            std::vector<ir::IrExpr> args;
            args.push_back(std::move(value));
            ir::IrExpr some = ir::build::select_template_call("EXISTS (SELECT $1)", std::move(args));
            some.get_if<ir::IrFunctionCall>()->return_pg_type = "boolean";
            return some;
        }
        value = rows_as_set(std::move(value));
    }
    if (auto* set_op = value.get_if<ir::IrExpr::SetOp>()) {
        set_op->mode = ir::SetOpMode(ir::SetOpMode::Exists{});
        return value;
    }
    // The array of a walk is never null, empty or not: its rows are tested.
    if (auto* from = value.get_if<ir::IrExpr::ArrayFromSelect>()) {
        if (auto* p = from->source->get_if<ir::IrArraySource::PathSelect>()) {
            return exists(ir::build::path_subquery(std::move(*p->path)));
        }
        if (auto* s = from->source->get_if<ir::IrArraySource::Select>()) {
            return exists(ir::build::subquery(std::move(s->select)));
        }
    }
    // The objects of relative paths combined: whether any branch gives a row.
    if (auto* u = value.get_if<ir::IrExpr::ObjectPathUnion>()) {
        u->multi = false;
        return exists(std::move(value));
    }
    // Any other set of values: whether its array has an element.
    if (yields_array(value)) {
        std::vector<ir::IrExpr> args;
        args.push_back(std::move(value));
        return ir::build::template_call("(coalesce(cardinality($1), 0) > 0)", std::move(args));
    }
    // A walk to objects may reach several: its rows are tested, not its one value.
    if (const auto* walk = value.get_if<ir::IrExpr::PathSubquery>();
        walk != nullptr && walk->path->result.is<ir::IrPathResult::Object>()) {
        return exists(std::move(value));
    }
    return ir_is_not_null(std::move(value));
}

// A union or conditional of relative paths to objects, as the objects each
// branch reaches: such a conditional compiled as a value would be one object,
// and a union no value at all. None for any other operand.
std::optional<ir::IrExpr> Compiler::try_object_branches(const parse::Expr& operand, const ExprContext& ctx) {
    if (ctx.is_free()) return std::nullopt;
    if (const auto* ie = operand.get_if<parse::Box<parse::IfElse>>()) return try_conditional_objects(**ie, {}, ctx);
    const auto branches = union_of_relative_paths(operand);
    if (!branches || !relative_paths_read_objects(*ctx.subject_type, *branches)) return std::nullopt;
    return compile_expr_ctx(
        parse::Expr(parse::ShapeExpr{.expr = operand, .elements = {}, .marker_offset = std::nullopt}), ctx);
}

// `exists .p`, one step from the current object.
[[gnu::noinline]] ir::IrExpr Compiler::compile_step_exists(const parse::PathStep& step, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const schema::TypeDescriptor& subject = *ctx.subject_type;
    const std::string alias(ctx.alias);
    if (const auto* is = std::get_if<parse::PathStep::TypeIntersection>(&step.node)) {
        // The current object always exists: the test is only of its type.
        const schema::TypeDescriptor& target = resolve_type(is->type.qualified_name());
        return type_check_bool_expr(schema::qualified_name(subject), schema::qualified_name(target), subject, alias);
    }
    if (const auto* prop = std::get_if<parse::PathStep::LinkProp>(&step.node)) {
        return ir_is_not_null(compile_link_prop_ref(prop->name));
    }
    const std::string& n = std::get<parse::PathStep::Name>(step.node).name;
    if (const auto* p = resolve_property(subject, n)) return ir_is_not_null(ir::build::col(alias, p->name, p->pg_type));
    if (const auto* l = resolve_link(subject, n)) {
        if (l->through) return compile_junction_link_exists_check(*l, subject, alias);
        return ir_is_not_null(ir::build::col(alias, schema::link_column(n), "uuid"));
    }
    if (resolve_multilink(subject, n)) return compile_multilink_exists_check(n, subject, alias);
    if (const auto computed = resolve_computed(subject, n)) {
        // A pointer reached again while its own expression compiles fails on
        // the same guard as a path through it.
        const std::string key = fmt::format("{}.{}", schema::qualified_name(subject), n);
        if (std::ranges::find(computed_stack, key) != computed_stack.end()) return compile_relative_name(shape_scope, n,
                                                                                                         subject,
                                                                                                         alias);
        auto parsed = parse::parse_pointer_expr(computed->expression);
        if (!parsed) fail(error::VexlError::syntax(std::move(parsed.error())));
        // Whether the function gives any object for this row.
        if (computed_object_fn(*parsed) != nullptr) {
            return exists(compile_partial_path_as_subquery(shape_scope, parse::Path::relative(n), subject, alias));
        }
        Pushed expanding(computed_stack, key);
        return compile_exists_ctx(*parsed, ctx);
    }
    // What is left is a computed element of the shape being compiled, or an
    // unknown name.
    if (n == "__type__") fail(field_err(n, schema::qualified_name(subject)));
    return ir_is_not_null(compile_relative_name(shape_scope, n, subject, alias));
}

// `exists (select .friends filter …)` walks from the current object; any
// other statement is compiled on its own.
[[gnu::noinline]] ir::IrExpr Compiler::compile_subselect_exists(const parse::Stmt& statement, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const auto* select = statement.get_if<parse::SelectStmt>();
    const auto* path = select ? select->result.get_if<parse::Path>() : nullptr;
    if (ctx.is_free() || !path || !path->partial) return compile_subquery_exists(shape_scope, statement);
    // Through links alone, the test starts from the current row's columns.
    if (auto chain = try_link_chain_select_exists(*select, *path, ctx)) return std::move(*chain);
    // Held off the stack: this frame is one of every level of nesting.
    auto walk = std::make_unique<parse::SelectStmt>();
    RowWalk from_row = walk_from_row(shape_scope, *ctx.subject_type, ctx.alias, path->steps);
    walk->result = std::move(from_row.path);
    walk->filter = select->filter;
    walk->order_by = select->order_by;
    walk->offset = select->offset;
    walk->limit = select->limit;
    ir::IrExpr out = ir::build::path_subquery(
        compile_path_select_with_tail(shape_scope, *walk, *walk->result.get_if<parse::Path>(), {}, false, 0, {}));
    tie_walk(*out.get_if<ir::IrExpr::PathSubquery>()->path, ctx.alias, from_row);
    return exists(std::move(out));
}

[[gnu::noinline]] ir::IrExpr Compiler::compile_subquery_exists(const ShapeScope& shape_scope,
                                                               const parse::Stmt& statement) {
    // Held off the stack, and built in place: this frame is one of every
    // level of nesting.
    const std::unique_ptr<ir::IrStmt> compiled(new ir::IrStmt(compile_stmt(shape_scope, statement)));
    if (auto* select = compiled->get_if<ir::IrSelect>()) {
        auto* bound = select->rows.size() == 1 ? select->rows.front().get_if<ir::IrRowSource::Bound>() : nullptr;
        if (!bound) fail(type_err("exists requires a schema-bound SELECT expression"));
        return exists(ir::build::subquery(
            ir::IrSelect::schema_bound(std::move(bound->source), {}, std::move(select->filter))));
    }
    // A path select yields a row exactly when its walk, joins and filter do.
    if (auto* path = compiled->get_if<ir::IrPathSelect>()) return exists(ir::build::path_subquery(std::move(*path)));
    fail(type_err("exists requires a SELECT expression"));
}

ir::IrExpr Compiler::compile_multilink_exists_check(std::string_view name, const schema::TypeDescriptor& subject,
                                                    std::string_view alias) {
    return exists(ir::build::subquery(multilink_correlation_select(name, subject, alias)));
}

ir::IrExpr Compiler::compile_junction_link_exists_check(const schema::LinkDescriptor& link,
                                                        const schema::TypeDescriptor& subject, std::string_view alias) {
    return exists(
        ir::build::subquery(junction_correlation_select(subject, alias, link.name, link.target, link.through)));
}

}  // namespace zorva::compiler
