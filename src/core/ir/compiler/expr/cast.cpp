// Casts `<T>e`: most become one SQL cast; JSON to arrays and to some scalars,
// and text to durations, go through functions, since a plain PostgreSQL cast
// would refuse them or accept values the query language does not.
#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/schema/descriptors.hpp"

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

// Whether the target carries a tuple layout (a tuple, a named tuple, or an
// array of either); those casts are the tuple constructs' work.
bool has_tuple_layout(const Compiler& c, const parse::TypeExpr& t) {
    if (std::holds_alternative<parse::TypeExpr::Tuple>(t.node)) return true;
    if (const auto* a = std::get_if<parse::TypeExpr::Array>(&t.node)) return has_tuple_layout(c, *a->element);
    return c.resolve_named_tuple(qualified_text(*as_named(t))) != nullptr;
}

ir::IrExpr template_call(std::string name, ir::IrExpr arg, std::string sql_template) {
    ir::IrFunctionCall call;
    call.name = std::move(name);
    call.args.push_back(std::move(arg));
    call.sql_template = std::move(sql_template);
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

[[gnu::noinline]] void Compiler::refuse_casts_still_to_come(const parse::TypeCast& cast) {
    const parse::TypeExpr& target = cast.ty;
    const parse::Expr& operand = cast.expr;

    if (std::holds_alternative<parse::TypeExpr::Tuple>(target.node)) not_built("casts to tuple types");
    if (std::holds_alternative<parse::TypeExpr::Array>(target.node) && operand.is<parse::Expr::Array>()) {
        not_built("casts of array literals");
    }
    if (const auto* named = as_named(target); named && named->module && !is_stdlib_namespace(*named->module)) {
        const std::string name = qualified_text(*named);
        if (!resolve_enum(name) && !resolve_scalar(name) && !resolve_named_tuple(name)) {
            not_built("casts to object types");
        }
    }
}

[[gnu::noinline]] ir::IrExpr Compiler::compile_cast_operand(const parse::TypeCast& cast, const ExprContext& ctx) {
    if (!casts_to_json(cast.ty)) return compile_expr_ctx(cast.expr, ctx);
    Scoped no_implicit_id(implicit_id_in_shapes, false);
    return compile_expr_ctx(cast.expr, ctx);
}

[[gnu::noinline]] void Compiler::cast_compiled_operand(const parse::TypeCast& cast, ir::IrExpr& x) {
    const parse::TypeExpr& target = cast.ty;
    const std::string pg = resolve_cast_pg_type(target);
    if (pg == "jsonb" && x.is<ir::IrExpr::Row>()) not_built("rows cast to JSON");
    // A copy: the operand moves into the result below.
    const auto inferred = infer_ir_type(x);
    const std::optional<std::string> t = inferred ? std::optional<std::string>(*inferred) : std::nullopt;

    if (t == "jsonb") {
        if (const auto* a = std::get_if<parse::TypeExpr::Array>(&target.node)) {
            x = template_call("jsonb_array_cast", std::move(x),
                              fmt::format("ARRAY(SELECT (elem #>> '{{}}')::{} FROM jsonb_array_elements($1) AS elem)",
                                          resolve_cast_pg_type(*a->element)));
            return;
        }
        if (one_of(pg, {"uuid", "date", "time", "interval", "timestamp", "timestamptz"})) {
            x = template_call("jsonb_scalar_cast", std::move(x), fmt::format("(($1 #>> '{{}}'))::{}", pg));
            return;
        }
    }
    if (t == "text") {
        if (names(target, std::nullopt, "datetime") || names(target, "cal", "local_date") ||
            names(target, "cal", "local_time") || names(target, "cal", "local_datetime")) {
            not_built("casts of text to date and time types");
        }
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
        not_built("casts of date and time values to text");
    }
    if (t == "boolean" && (pg == "int2" || pg == "int8")) {
        x = ir::IrExpr(ir::IrTypeCast{.expr = std::move(x), .pg_type = "int4", .tuple_shape = std::nullopt});
    }

    if (has_tuple_layout(*this, target)) not_built("tuple-typed casts");
    x = ir::IrExpr(ir::IrTypeCast{.expr = std::move(x), .pg_type = pg, .tuple_shape = std::nullopt});
}

// The cast's own work runs before and after its operand compiles, in frames of
// their own: a chain of casts as deep as the parser allows recurses through
// compile_type_cast alone, whose frame must stay small.
ir::IrExpr Compiler::compile_type_cast(const parse::TypeCast& cast, const ExprContext& ctx) {
    if (const auto* set = cast.expr.get_if<parse::Expr::Set>(); set && set->elements.empty()) {
        return ir::IrExpr(ir::IrExpr::Null{});
    }
    refuse_casts_still_to_come(cast);
    ir::IrExpr x = compile_cast_operand(cast, ctx);
    cast_compiled_operand(cast, x);
    return x;
}

}  // namespace zorva::compiler
