// Calls of schema functions that return objects: the subject of a select, the
// source of a shape element, and one property read off the call inside an
// expression. A call of any other function declines, so that the caller goes
// on with its other rules.
#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {


// The select's clauses, over the call's rows.
void take_clauses(ir::IrFunctionSelect& out, PathModifiers clauses) {
    out.filter = std::move(clauses.filter);
    out.order_by = std::move(clauses.order_by);
    out.offset = std::move(clauses.offset);
    out.limit = std::move(clauses.limit);
}

}  // namespace

// Named arguments have no parameter to bind to here: the call passes the
// written arguments by position only. PostgreSQL would refuse a call of
// another number of arguments when the statement runs.
void Compiler::check_object_call(const parse::FunctionCall& call, const schema::FunctionDescriptor& fn) {
    if (!call.kwargs.empty()) {
        fail(type_err(fmt::format("function '{}' returns objects and takes its arguments by position only, "
                                  "not by name ('{}')",
                                  schema::qualified_name(fn), call.kwargs.front().first)));
    }
    if (call.args.size() != fn.params.size()) {
        fail(type_err(fmt::format("function '{}' expects {} argument(s), got {}", schema::qualified_name(fn), fn.params.size(),
                                  call.args.size())));
    }
}

std::vector<ir::IrExpr> Compiler::compiled_args(const parse::FunctionCall& call, const schema::FunctionDescriptor& fn,
                                                const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    std::vector<ir::IrExpr> args = compile_expr_list(call.args, ctx);
    // A function whose body reads globals takes them first.
    if (auto globals = globals_arg_for_call(shape_scope, schema::qualified_name(fn))) {
        args.insert(args.begin(), std::move(*globals));
    }
    return args;
}

std::optional<ObjectCall> Compiler::object_call_with_shape(const parse::Expr& expr,
                                                           std::span<const parse::ShapeElement> elements) {
    if (const auto* shape = expr.get_if<parse::Box<parse::ShapeExpr>>()) {
        const auto* call = (*shape)->expr ? (*shape)->expr->get_if<parse::FunctionCall>() : nullptr;
        if (call == nullptr) return std::nullopt;
        return ObjectCall{call, (*shape)->elements};
    }
    if (const auto* call = expr.get_if<parse::FunctionCall>()) return ObjectCall{call, elements};
    return std::nullopt;
}

std::optional<ir::IrFunctionSelect> Compiler::try_compile_fn_object_select(
    const ShapeScope& shape_scope, const parse::FunctionCall& call, std::span<const parse::ShapeElement> elements,
    const parse::SelectStmt& select, bool distinct) {
    const schema::FunctionDescriptor* fn = resolve_object_fn(call);
    if (fn == nullptr) return std::nullopt;
    check_object_call(call, *fn);
    // A function's rows are no table rows: PostgreSQL has nothing to lock, and
    // a lock taken silently as none would be worse than a refusal.
    if (select.lock) {
        fail(type_err("FOR UPDATE/SHARE cannot be used on a select over a function's result — its rows are not rows "
                      "of a table that a locking clause can target"));
    }

    ir::IrFunctionSelect out;
    out.fn_args = compiled_args(call, *fn, ExprContext::free(shape_scope));
    out.alias = fresh_alias();
    const schema::TypeDescriptor& type = resolve_type(fn->return_pg_type);
    if (fn->return_is_polymorphic) {
        ir::IrPolyFanout fanout = collect_poly_info(schema::qualified_name(type));
        out.poly_implementors = std::move(fanout.implementors);
        out.poly_columns = std::move(fanout.columns);
    }
    out.shape = compile_shape(shape_scope, elements, type, out.alias, type.module);
    {
        // The clauses may name the shape's computed elements.
        std::vector<parse::ShapeElement> scope(shape_scope.declared_shape.begin(), shape_scope.declared_shape.end());
        for (const auto& e : elements) {
            if (e.compexpr) scope.push_back(e);
        }
        const ShapeScope in_clauses = shape_scope.with_declared_shape(scope);
        take_clauses(out, compile_path_modifiers(in_clauses, select, type, out.alias));
    }
    out.fn_module = fn->module;
    out.fn_name = fn->name;
    out.type_name = fn->return_pg_type;
    out.polymorphic = fn->return_is_polymorphic;
    out.distinct = distinct;
    return out;
}

std::optional<ir::IrStmt> Compiler::try_compile_asserted_fn_select(
    const ShapeScope& shape_scope, const parse::FunctionCall& assertion, std::span<const parse::ShapeElement> elements,
    const parse::SelectStmt& select, bool distinct) {
    const auto& call = *assertion.args.front().get_if<parse::FunctionCall>();
    auto out = try_compile_fn_object_select(shape_scope, call, elements, select, distinct);
    if (!out) return std::nullopt;
    std::optional<ir::IrExpr> message = assert_message(assertion, ExprContext::free(shape_scope));
    // The assertion reads the ids of every object the call gives, before the
    // clauses narrow them.
    auto all = try_compile_fn_object_select(shape_scope, call, {}, parse::SelectStmt{}, false);
    if (!all) fail(type_err("assert subject is not an object-returning function"));
    ir::IrFunctionCall check;
    check.schema = "_zorva";
    check.name = assertion.name;
    check.args.push_back(ir::build::array_from(
        ir::IrArraySource::StmtColumn{.stmt = ir::IrStmt(std::move(*all)), .column = "id"}));
    if (message) check.args.push_back(std::move(*message));
    // Always true once the assertion holds; otherwise the call raises its error.
    ir::IrExpr holds = ir::build::bin(ir::build::call("cardinality", {ir::IrExpr(std::move(check))}),
                                      ir::BinOpKind::Ge, ir::build::int64(0));
    out->filter = out->filter ? ir::build::and_(std::move(*out->filter), std::move(holds)) : std::move(holds);
    return ir::IrStmt(std::move(*out));
}

std::optional<ir::IrFunctionSelect> Compiler::compile_fn_object_source(const ShapeScope& shape_scope,
                                                                       const parse::FunctionCall& call,
                                                                       std::span<const parse::ShapeElement> elements) {
    const schema::FunctionDescriptor* fn = resolve_object_fn(call);
    if (fn == nullptr) return std::nullopt;
    check_object_call(call, *fn);
    const schema::TypeDescriptor& type = resolve_type(fn->return_pg_type);
    ir::IrFunctionSelect out;
    out.alias = fresh_alias();
    // Without elements the objects are read by their keys alone.
    out.shape = compile_shape(shape_scope, elements, type, out.alias, type.module);
    out.fn_args = compiled_args(call, *fn, ExprContext::free(shape_scope));
    out.fn_module = fn->module;
    out.fn_name = fn->name;
    out.type_name = schema::qualified_name(type);
    return out;
}

std::optional<ir::IrExpr> Compiler::try_compile_fn_scalar_subquery(const parse::FunctionCall& call,
                                                                   std::span<const std::string> fields,
                                                                   const parse::SelectStmt* select,
                                                                   const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const schema::FunctionDescriptor* fn = resolve_object_fn(call);
    if (fn == nullptr) return std::nullopt;
    const std::string name = schema::qualified_name(*fn);
    if (fields.size() != 1) {
        fail(type_err(fmt::format("function '{0}' returns objects, so using it inside an expression needs one of its "
                                  "properties, e.g. '{0}(…).name'",
                                  name)));
    }
    check_object_call(call, *fn);

    ir::Box<ir::IrFunctionSelect> out;
    // The arguments may read the enclosing row.
    out->fn_args = compiled_args(call, *fn, ctx);
    const schema::TypeDescriptor& type = resolve_type(fn->return_pg_type);
    out->alias = fresh_alias();
    const schema::PropertyDescriptor* property = resolve_property(type, fields.front());
    if (property == nullptr) fail(field_err(fields.front(), schema::qualified_name(type)));
    out->shape.emplace_back(ir::IrComputedPointer{
        .alias = fields.front(),
        .expr = ir::IrExpr::ColumnRef{out->alias, property->name, property->pg_type},
        .marker_offset = std::nullopt});
    if (fn->return_is_polymorphic) {
        ir::IrPolyFanout fanout = collect_poly_info(schema::qualified_name(type));
        out->poly_implementors = std::move(fanout.implementors);
        out->poly_columns = std::move(fanout.columns);
    }
    if (select != nullptr) {
        take_clauses(*out, compile_path_modifiers(shape_scope, *select, type, out->alias));
    }
    out->fn_module = fn->module;
    out->fn_name = fn->name;
    out->type_name = fn->return_pg_type;
    out->polymorphic = fn->return_is_polymorphic;
    return ir::IrExpr(ir::IrExpr::FnSubquery{std::move(out)});
}

}  // namespace zorva::compiler
