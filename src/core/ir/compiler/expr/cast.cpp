// Casts `<T>e`: most become one SQL cast; JSON to arrays and to some scalars,
// text to date, time and duration types, and date and time values to text go
// through functions, since a plain PostgreSQL cast would refuse them, accept
// values the query language does not, or write them in another form.
#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/empty_set.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/present_collection.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::compiler {
namespace {

const parse::TypeExpr::Named* as_named(const parse::TypeExpr& t) { return std::get_if<parse::TypeExpr::Named>(&t.node); }

bool names(const parse::TypeExpr& t, std::optional<std::string_view> module, std::string_view name) {
    const auto* n = as_named(t);
    if (!n || n->name != name) return false;
    if (!module) return !n->module || *n->module == "std";
    return n->module && *n->module == *module;
}

bool one_of(std::string_view s, std::initializer_list<std::string_view> options) {
    for (auto o : options) {
        if (s == o) return true;
    }
    return false;
}

ir::IrExpr template_call(std::string name, ir::IrExpr arg, std::string sql_template,
                         std::optional<std::string> return_pg_type) {
    ir::IrFunctionCall call;
    call.name = std::move(name);
    call.args.push_back(std::move(arg));
    call.sql_template = std::move(sql_template);
    call.return_pg_type = std::move(return_pg_type);
    return ir::IrExpr(std::move(call));
}

ir::IrExpr internal_call(std::string name, ir::IrExpr arg, std::string return_pg_type) {
    ir::IrFunctionCall call;
    call.name = std::move(name);
    call.schema = "_zorva";
    call.args.push_back(std::move(arg));
    call.return_pg_type = std::move(return_pg_type);
    return ir::IrExpr(std::move(call));
}

}  // namespace

std::string Compiler::resolve_cast_pg_type(const parse::TypeExpr& type) {
    if (const auto* a = std::get_if<parse::TypeExpr::Array>(&type.node)) {
        return resolve_cast_pg_type(*a->element) + "[]";
    }
    if (std::holds_alternative<parse::TypeExpr::Tuple>(type.node)) return "jsonb";
    const std::string name = qualified_text(*as_named(type));
    // Quoted with the one identifier rule: a name holding a double quote must
    // not end the identifier early.
    if (const auto* e = resolve_enum(name)) return sql::qn(e->module, e->name);
    if (resolve_named_tuple(name)) return "jsonb";
    if (const auto* s = resolve_scalar(name)) return sql::qn(s->module, s->name);
    return type_expr_to_pg(type);
}

// The casts decided before the operand compiles on its own: literals built
// element by element, and casts to object types, which change nothing.
[[gnu::noinline]] std::optional<ir::IrExpr> Compiler::try_compile_cast_form(const parse::TypeCast& cast,
                                                                            const ExprContext& ctx) {
    const parse::TypeExpr& target = cast.ty;
    if (const auto* t = std::get_if<parse::TypeExpr::Tuple>(&target.node)) {
        return try_compile_tuple_literal_cast_ctx(t->elements, cast.expr, ctx);
    }
    if (const auto* a = std::get_if<parse::TypeExpr::Array>(&target.node)) {
        auto array = try_compile_array_literal_cast_ctx(*a->element, cast.expr, ctx);
        if (!array) return std::nullopt;
        std::string pg = resolve_cast_pg_type(target);
        // A row has no cast to JSON: tuples in a JSON array take their JSON form.
        if (pg == "jsonb[]") {
            for (auto& e : ir::as_built(*array).get_if<ir::IrExpr::Array>()->elements) e = as_jsonb_tuple(std::move(e));
        }
        return ir::IrExpr(
            ir::IrTypeCast{.expr = std::move(*array), .pg_type = std::move(pg), .tuple_shape = std::nullopt});
    }
    const auto* named = as_named(target);
    if (!named->module || is_stdlib_namespace(*named->module)) return std::nullopt;
    const std::string name = qualified_text(*named);
    if (resolve_enum(name) || resolve_scalar(name) || resolve_named_tuple(name)) return std::nullopt;
    if (!unless_failed([&] { return &resolve_type(name); })) return std::nullopt;
    return compile_expr_ctx(cast.expr, ctx);
}

std::optional<ir::IrExpr> Compiler::try_compile_array_literal_cast_ctx(const parse::TypeExpr& element_type,
                                                                       const parse::Expr& operand,
                                                                       const ExprContext& ctx) {
    const auto* literal = operand.get_if<parse::Expr::Array>();
    if (!literal) return std::nullopt;
    ir::IrExpr::Array out;
    out.elements.reserve(literal->elements.size());
    for (const auto& e : literal->elements) {
        out.elements.push_back(compile_tuple_element_cast_ctx(element_type, e, ctx));
    }
    return present_when_complete(std::move(out));
}

[[gnu::noinline]] ir::IrExpr Compiler::compile_cast_operand(const parse::TypeCast& cast, const ExprContext& ctx) {
    if (!casts_to_json(cast.ty)) return compile_expr_ctx(cast.expr, ctx);
    // The objects of a shaped sub-select are records whose JSON form names its
    // elements f1, f2, …: refused rather than written under names not the shape's.
    if (const auto* sub = cast.expr.get_if<parse::Expr::SubQuery>()) {
        const auto* select = sub->stmt->get_if<parse::SelectStmt>();
        if (select != nullptr && select->result.is<parse::Box<parse::ShapeExpr>>()) {
            fail(type_err("a sub-select with a shape cannot be cast to json — cast its properties instead, e.g. "
                          "'<json>(select User.name)' or '<json>(name := …)'"));
        }
    }
    const ShapeScope in_json = ctx.shape->without_implicit_id();
    return compile_expr_ctx(cast.expr, ctx.under(in_json));
}

[[gnu::noinline]] void Compiler::cast_compiled_operand(const ShapeScope& shape_scope, const parse::TypeCast& cast,
                                                       ir::IrExpr& x) {
    const parse::TypeExpr& target = cast.ty;
    std::string pg = resolve_cast_pg_type(target);
    if (pg == "jsonb") {
        // A tuple literal cast to a tuple type with names takes the type's names,
        // by position: its JSON form is the object whose keys the members are
        // read by, not an array.
        if (auto* row = ir::as_built(x).get_if<ir::IrExpr::Row>(); row != nullptr && !row->is_free_object) {
            if (const auto shape = resolve_tuple_cast_shape(target);
                shape && !std::holds_alternative<parse::TypeExpr::Array>(target.node) &&
                shape->members.size() == row->elements.size() &&
                std::ranges::all_of(shape->members, [](const auto& m) { return m.key.has_value(); })) {
                row->names.emplace();
                for (const auto& m : shape->members) row->names->push_back(*m.key);
            }
        }
        x = as_jsonb_tuple(std::move(x));
    }
    // A copy: the operand moves into the result below.
    const auto inferred = infer_ir_type(x);
    const std::optional<std::string> t = inferred ? std::optional<std::string>(*inferred) : std::nullopt;

    if (t == "jsonb") {
        if (const auto* a = std::get_if<parse::TypeExpr::Array>(&target.node)) {
            // Typed by a cast of its own: what takes an array knows it has one.
            ir::IrExpr elements =
                template_call("jsonb_array_cast", std::move(x),
                              fmt::format("ARRAY(SELECT (elem #>> '{{}}')::{} FROM jsonb_array_elements($1) AS elem)",
                                          resolve_cast_pg_type(*a->element)),
                              std::nullopt);
            elements.get_if<ir::IrFunctionCall>()->template_selects = true;
            x = ir::build::cast(std::move(elements), pg);
            return;
        }
        if (one_of(pg, {"uuid", "date", "time", "interval", "timestamp", "timestamptz"})) {
            // The call has the cast's type, which what it is given to reads.
            x = template_call("jsonb_scalar_cast", std::move(x), fmt::format("(($1 #>> '{{}}'))::{}", pg), pg);
            // A JSON null is no value of the type.
            x.get_if<ir::IrFunctionCall>()->may_give_none = true;
            return;
        }
    }
    if (t == "text") {
        // The library's parsers refuse the forms a bare PostgreSQL cast would accept.
        const auto parse_with = [&](std::string ns, std::string_view fn) {
            std::vector<ir::IrExpr> args;
            args.push_back(std::move(x));
            x = resolve_fn_call(shape_scope, std::move(ns), fn, std::move(args));
        };
        if (names(target, std::nullopt, "datetime")) return parse_with("std", "to_datetime");
        if (names(target, "cal", "local_date")) return parse_with("cal", "to_local_date");
        if (names(target, "cal", "local_time")) return parse_with("cal", "to_local_time");
        if (names(target, "cal", "local_datetime")) return parse_with("cal", "to_local_datetime");
        if (names(target, std::nullopt, "duration")) {
            x = internal_call("duration_in", std::move(x), "interval");
            return;
        }
        if (names(target, "cal", "date_duration")) {
            x = internal_call("date_duration_in", std::move(x), "interval");
            return;
        }
    }
    if (pg == "text" && t && one_of(*t, {"date", "time", "interval", "timestamp", "timestamptz"})) {
        std::vector<ir::IrExpr> args;
        args.push_back(std::move(x));
        x = resolve_fn_call(shape_scope, std::string("std"), "to_str", std::move(args));
        return;
    }
    if (t == "boolean" && (pg == "int2" || pg == "int8")) {
        x = ir::IrExpr(ir::IrTypeCast{.expr = std::move(x), .pg_type = "int4", .tuple_shape = std::nullopt});
    }

    auto shape = resolve_tuple_cast_shape(target);
    refuse_unbindable_tuple_param(target, x);
    x = tuple_cast(std::move(x), std::move(pg), std::move(shape), target);
}

// The cast's own work runs before and after its operand compiles, in frames of
// their own: a chain of casts as deep as the parser allows recurses through
// compile_type_cast alone, whose frame must stay small.
ir::IrExpr Compiler::compile_type_cast(const parse::TypeCast& cast, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    if (const auto* set = cast.expr.get_if<parse::Expr::Set>(); set && set->elements.empty()) {
        // No value of the cast's type: what it is given to (an aggregate, an
        // operator, a function) is chosen by that type. Objects have none.
        if (const auto* named = as_named(cast.ty); named != nullptr &&
                                                   (!named->module || !is_stdlib_namespace(*named->module))) {
            const std::string name = qualified_text(*named);
            if (!resolve_enum(name) && !resolve_scalar(name) && !resolve_named_tuple(name) &&
                unless_failed([&] { return &resolve_type(name); })) {
                return ir::IrExpr(ir::IrExpr::Null{});
            }
        }
        return ir::build::cast(ir::IrExpr(ir::IrExpr::Null{}), resolve_cast_pg_type(cast.ty));
    }
    if (auto early = try_compile_cast_form(cast, ctx)) return std::move(*early);
    ir::IrExpr x = compile_cast_operand(cast, ctx);
    // The values of a set are cast one by one.
    if (yields_array(x) && std::holds_alternative<parse::TypeExpr::Named>(cast.ty.node)) {
        std::vector<ir::IrExpr> operands;
        operands.push_back(std::move(x));
        return per_value(std::move(operands), [&](std::vector<ir::IrExpr> v) {
            cast_compiled_operand(shape_scope, cast, v[0]);
            return std::move(v[0]);
        });
    }
    // A tuple-valued property is kept as a composite value, which has none of
    // the JSON operators a cast of its declared JSON type is written with.
    if (const auto* col = x.get_if<ir::IrExpr::ColumnRef>(); col != nullptr && !ctx.is_free() && col->alias == ctx.alias &&
                                                            col->pg_type == "jsonb" && !casts_to_json(cast.ty)) {
        const auto* p = resolve_property(*ctx.subject_type, col->column);
        if (p != nullptr && p->tuple_members) {
            x = ir::IrExpr(ir::IrTypeCast{.expr = std::move(x), .pg_type = "jsonb", .tuple_shape = std::nullopt});
        }
    }
    // So is a named tuple's: its text is the text of its JSON form too, not the
    // record's.
    if (const auto* col = x.get_if<ir::IrExpr::ColumnRef>();
        col != nullptr && !ctx.is_free() && col->alias == ctx.alias && resolve_cast_pg_type(cast.ty) == "text") {
        const auto* p = resolve_property(*ctx.subject_type, col->column);
        if (p != nullptr && p->pg_type.starts_with(schema::tuple_type::kNamedTuplePrefix) && !p->pg_type.ends_with("[]")) {
            x = ir::IrExpr(ir::IrTypeCast{.expr = std::move(x), .pg_type = "jsonb", .tuple_shape = std::nullopt});
        }
    }
    cast_compiled_operand(shape_scope, cast, x);
    // A parameter is of the type its cast gives it, which the writer reads it
    // as where its SQL leaves out the part that held it.
    if (const auto* typed = x.get_if<ir::Box<ir::IrTypeCast>>()) {
        if (const auto* param = (*typed)->expr.get_if<ir::IrExpr::Param>();
            param != nullptr && param->index < output.param_types.size() && !output.param_types[param->index]) {
            output.param_types[param->index] = (*typed)->pg_type;
        }
    }
    return x;
}

// A free select whose whole result is a cast to a tuple, a named tuple, an enum
// or a scalar of the schema: the value as the statement compiler typed it,
// without the conversions of casts inside expressions.
ir::IrStmt Compiler::scalar_cast_free_select(const ShapeScope& shape_scope, const parse::TypeCast& cast,
                                             std::string pg_type, bool distinct) {
    const ExprContext free = ExprContext::free(shape_scope);
    auto shape = resolve_tuple_cast_shape(cast.ty);
    std::optional<ir::IrExpr> value;
    // The empty set of the type is no row.
    if (is_empty_set(cast.expr)) value = no_rows_of(pg_type);
    if (const auto* t = std::get_if<parse::TypeExpr::Tuple>(&cast.ty.node); t && !value) {
        value = try_compile_tuple_literal_cast_ctx(t->elements, cast.expr, free);
    }
    if (!value) {
        ir::IrExpr x = compile_expr_ctx(cast.expr, free);
        refuse_unbindable_tuple_param(cast.ty, x);
        value = tuple_cast(std::move(x), std::move(pg_type), std::move(shape), cast.ty);
    }
    ir::IrSelect out;
    out.rows.emplace_back(ir::IrFreeExpr(ir::IrFreeExpr::Scalar{std::move(*value)}));
    out.distinct = distinct;
    return out;
}

}  // namespace zorva::compiler
