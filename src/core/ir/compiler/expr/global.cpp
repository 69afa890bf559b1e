// Globals. A query reads each plain global from a parameter of its own, named
// after the global, and each computed global from a CTE compiled once per
// statement. Function bodies, trigger handlers and rewrites run inside the
// database, where no query parameter reaches them: they read plain globals out
// of the JSON value their function is handed, and every schema function whose
// body reads globals takes that JSON as its first argument.
#include <array>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "common/text/quote.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

constexpr std::string_view kJsonGlobals = "__zorva_json_globals__";

const schema::GlobalDescriptor* find_global(const schema::SchemaDescriptor& schema, std::string_view name) {
    for (const auto& g : schema.globals) {
        if (g.name == name || schema::is_qualified_name(name, g.module, g.name)) return &g;
    }
    return nullptr;
}

bool has_global_cte(const std::vector<ir::IrGlobalCte>& ctes, std::string_view cte_name) {
    for (const auto& g : ctes) {
        if (const auto* p = g.get_if<ir::IrGlobalCte::Param>(); p && p->name == cte_name) return true;
        if (const auto* c = g.get_if<ir::Box<ir::IrComputedGlobalCte>>(); c && (*c)->name == cte_name) return true;
    }
    return false;
}

// A plain global read out of the JSON value: a JSON array member of an array
// type as an array of its elements, anything else as the member's text cast.
ir::IrExpr json_global(std::string_view qualified, const std::string& pg_type) {
    const std::string key = sql::sql_str(qualified);
    std::string sql;
    if (pg_type.ends_with("[]")) {
        const std::string_view element = std::string_view(pg_type).substr(0, pg_type.size() - 2);
        sql = fmt::format(
            "(case when jsonb_typeof({0} -> {1}) = 'array' then coalesce((select array_agg(value::{2}) from "
            "jsonb_array_elements_text({0} -> {1}) as value), '{{}}'::{3}) else null end)",
            kJsonGlobals, key, element, pg_type);
    } else {
        sql = fmt::format("(({} ->> {})::{})", kJsonGlobals, key, pg_type);
    }
    return ir::build::cast(ir::build::raw(std::move(sql)), pg_type);
}

// The scalar types whose PostgreSQL name is fixed, without their "std::".
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kScalarPgTypes{{
    {"str", "text"},
    {"bool", "boolean"},
    {"uuid", "uuid"},
    {"json", "jsonb"},
    {"int16", "int2"},
    {"int32", "int4"},
    {"int64", "int8"},
    {"bytes", "bytea"},
    {"float32", "float4"},
    {"float64", "float8"},
    {"decimal", "numeric"},
    // The numeric integer its casts and literals are, not text.
    {"bigint", "numeric"},
    {"datetime", "timestamptz"},
    {"duration", "interval"},
    {"cal::local_date", "date"},
    {"cal::local_time", "time"},
    {"cal::local_datetime", "timestamp"},
}};

}  // namespace

ir::IrExpr Compiler::compile_global(const ShapeScope& shape_scope, std::string_view name) {
    const schema::GlobalDescriptor* global = find_global(schema, name);
    if (global == nullptr) {
        fail(error::VexlError::unknown(error::UnknownKind::Link,
                                       fmt::format("unknown global: {}", text::quoted(name))));
    }
    std::string qualified = schema::qualified_name(*global);
    std::string cte_name = "__global__" + qualified;

    if (global->computed_expr) {
        if (has_global_cte(output.global_ctes, cte_name)) return computed_global_value(cte_name);
        // The CTE is listed only once compiled, so a global whose text reads
        // itself would otherwise compile itself without end.
        if (!computed_globals_in_progress.insert(cte_name).second) {
            fail(type_err(fmt::format("computed global '{}' refers to itself", qualified)));
        }
        struct Done {
            NameSet& set;
            const std::string& name;
            ~Done() { set.erase(name); }
        } done{computed_globals_in_progress, cte_name};
        auto parsed = parse::parse(*global->computed_expr);
        if (!parsed) fail(error::VexlError::syntax(std::move(parsed.error())));
        const std::size_t outer_ctes = output.cte_defs.size();
        ir::IrStmt stmt = compile_stmt(shape_scope, *parsed);
        std::vector<ir::IrCteDef> own(std::make_move_iterator(output.cte_defs.begin() + static_cast<long>(outer_ctes)),
                                      std::make_move_iterator(output.cte_defs.end()));
        output.cte_defs.erase(output.cte_defs.begin() + static_cast<long>(outer_ctes), output.cte_defs.end());
        output.global_ctes.emplace_back(
            ir::IrComputedGlobalCte{cte_name, std::move(qualified), std::move(stmt), std::move(own)});
        return computed_global_value(cte_name);
    }

    std::string pg_type = resolve_global_pg_type(global->scalar_type);
    if (in_function_body) {
        output.reads_globals = true;
        return json_global(qualified, pg_type);
    }
    const std::uint64_t index = param_index(cte_name);
    if (!has_global_cte(output.global_ctes, cte_name)) {
        output.global_ctes.emplace_back(ir::IrGlobalCte::Param{std::move(cte_name), std::move(qualified), pg_type, index});
    }
    return ir::IrExpr(ir::IrExpr::GlobalParam{index, std::move(pg_type)});
}

std::optional<ir::IrExpr> Compiler::globals_arg_for_call(const ShapeScope& shape_scope, std::string_view function) {
    if (!globals_fns) globals_fns.emplace(functions_needing_globals(schema));
    if (!globals_fns->get().contains(function)) return std::nullopt;
    if (in_function_body) {
        // A body passes its own JSON value on.
        output.reads_globals = true;
        return ir::build::raw(std::string(kJsonGlobals));
    }
    // Every plain global, whatever the function reads: the function's own
    // calls may read any of them.
    std::vector<ir::IrExpr> args;
    for (const auto& g : schema.globals) {
        if (g.computed_expr) continue;
        std::string qualified = schema::qualified_name(g);
        ir::IrExpr value = compile_global(shape_scope, qualified);
        args.push_back(ir::build::str(std::move(qualified)));
        args.push_back(std::move(value));
    }
    return ir::build::call("jsonb_build_object", std::move(args));
}

// A computed global is what its own query yields, whatever type the schema
// declares for it: one value (or object) read from its CTE, or, when the query
// may yield several rows, the set of them (objects by their ids).
ir::IrExpr Compiler::computed_global_value(const std::string& cte_name) {
    const ir::IrComputedGlobalCte* computed = nullptr;
    for (const auto& g : output.global_ctes) {
        if (const auto* c = g.get_if<ir::Box<ir::IrComputedGlobalCte>>(); c && (*c)->name == cte_name) computed = &**c;
    }
    if (computed == nullptr || yields_at_most_one_row(computed->stmt)) return ir::IrExpr(ir::IrExpr::GlobalRef{cte_name});
    const ir::RowKind kind = stmt_row_kind(computed->stmt);
    const bool objects = kind.rows_by_id();
    std::vector<ir::IrShapePointer> value;
    value.push_back(ir::build::scalar("value", "value", objects ? "uuid" : std::string(kind.pg_type())));
    ir::IrSource rows = ir::build::source(objects ? kind : ir::RowKind{}, ir::IrSource::Cte{cte_name}, fresh_alias());
    return ir::build::array_from(
        ir::IrArraySource::Select{ir::IrSelect::schema_bound(std::move(rows), std::move(value), std::nullopt)});
}

std::string Compiler::resolve_global_pg_type(std::string_view type_name) const {
    const std::string_view bare = type_name.starts_with("std::") ? type_name.substr(5) : type_name;
    for (const auto& [vexl, pg] : kScalarPgTypes) {
        if (vexl == bare) return std::string(pg);
    }
    if (type_name.starts_with("array<") && type_name.size() > 6 && type_name.ends_with('>')) {
        return resolve_global_pg_type(type_name.substr(6, type_name.size() - 7)) + "[]";
    }
    if (type_name.starts_with("tuple<")) return "jsonb";
    if (const auto* e = resolve_enum(type_name)) return sql::qn(e->module, e->name);
    if (resolve_named_tuple(type_name) != nullptr) return "jsonb";
    if (const auto* s = resolve_scalar(type_name)) return s->pg_type;
    return "text";
}

}  // namespace zorva::compiler
