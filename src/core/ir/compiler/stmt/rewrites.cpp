// Rewrite rules: values a row trigger function assigns to pointers of the row
// being written. The value is one expression over NEW (and OLD on update) with
// nothing around it: no parameters to bind and no CTE to read.
#include <fmt/format.h>

#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/stmt/subject_default.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"

namespace zorva::compiler {

namespace {

// The type's junction tables as the compiler reads them, its implementors' included.
std::vector<ir::FanoutKey> junctions(Compiler& c, const schema::TypeDescriptor& type) {
    std::vector<ir::FanoutKey> out;
    const auto implementors = c.find_poly_implementors(schema::qualified_name(type));
    for (const auto& m : type.multilinks) {
        if (m.through) {
            const auto& through = c.resolve_type(*m.through);
            out.emplace_back(through.module, through.table);
            continue;
        }
        out.emplace_back(type.module, fmt::format("{}.{}", type.table, m.name));
        for (const auto& i : implementors) out.emplace_back(i.table.module, fmt::format("{}.{}", i.table.name, m.name));
    }
    return out;
}

}  // namespace

std::expected<CompiledRewrites, error::VexlError> compile_rewrites(std::string_view type_name, std::uint8_t events,
                                                                   const schema::SchemaDescriptor& schema) {
    try {
        Compiler c = Compiler::with_config(schema, false);
        const ShapeScope shape_scope;
        c.enter_function_body();
        const auto& type = c.resolve_type(type_name);
        c.bind("__new__", Binding::RowVar{&type, "NEW"});
        if ((events & schema::kOnInsert) == 0) c.bind("__old__", Binding::RowVar{&type, "OLD"});
        CompiledRewrites out{.rules = {}, .junctions = junctions(c, type), .fanouts = c.subtype_fanouts()};
        auto visit = [&](const std::string& pointer, std::string column, const std::vector<schema::RewriteEntry>& rules) {
            for (const auto& rule : rules) {
                if ((rule.on & events) == 0) continue;
                // The insert itself gives the link its object when the statement leaves it out.
                if (events == schema::kOnInsert && subject_default_insert(rule.handler, pointer)) continue;
                auto parsed = parse::parse_pointer_expr(rule.handler);
                if (!parsed) fail(error::VexlError::syntax(std::move(parsed.error())));
                ir::IrExpr value = c.compile_expr_ctx(*parsed, ExprContext::bound(type, "NEW", shape_scope));
                if (const CompileOutput& got = c.collected();
                    !got.param_names.empty() || !got.cte_defs.empty() || !got.global_ctes.empty()) {
                    fail(Compiler::type_err(fmt::format(
                        "the rewrite of '{}.{}' has nowhere to bind a parameter or a binding", type_name, pointer)));
                }
                out.rules.push_back(RewriteRule{.pointer = pointer, .column = column, .value = std::move(value)});
            }
        };
        for (const auto& p : type.properties) visit(p.name, p.name, p.rewrites);
        for (const auto& l : type.links) {
            if (!l.through) visit(l.name, schema::link_column(l.name), l.rewrites);
        }
        return out;
    } catch (CompileFailure& failure) {
        return std::unexpected(reported(std::move(failure), schema));
    }
}

}  // namespace zorva::compiler
