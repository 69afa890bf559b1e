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

// Where the type's links are kept, as the compiler reads them: a plain multi-link's pairs, and
// those of a link through a junction type, are in the link's own junction (and its implementors');
// a link through a type with a table of its own keeps them in that table, whose link to the owner
// names it.
std::vector<LinkRowsTable> link_tables(Compiler& c, const schema::TypeDescriptor& type) {
    std::vector<LinkRowsTable> out;
    const auto implementors = c.find_poly_implementors(schema::qualified_name(type));
    const auto add = [&](std::string_view link, std::string_view target, const std::optional<std::string>& through) {
        // A through type that does not resolve fails the read of the link, not the rewrites that
        // never read it.
        const auto info = unless_failed([&] { return c.own_junction_info_for(type, link, target, through); });
        if (!info) return;
        out.push_back({.table = {info->module, info->table}, .owner_column = info->source_col, .own = true});
        if (info->through != nullptr && !info->through->junction) return;
        for (const auto& i : implementors) {
            if (i.table.name == type.table && i.table.module == type.module) continue;
            out.push_back({.table = {i.table.module, fmt::format("{}.{}", i.table.name, link)},
                           .owner_column = "source", .own = false});
        }
    };
    for (const auto& m : type.multilinks) add(m.name, m.target, m.through);
    for (const auto& l : type.links) {
        if (l.through) add(l.name, l.target, l.through);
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
        CompiledRewrites out{.rules = {}, .link_tables = link_tables(c, type), .fanouts = c.subtype_fanouts()};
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
