// Junctions: where a multi-link, or a single link with a through type, keeps its
// pairs of ids, and the joins and correlated selects that read them.
//
// A link's own junction is the table "{owner table}.{link}" with the columns
// "source" and "target"; a through type that is a junction type only adds
// columns to it. A through type with a table of its own holds the pairs itself,
// in the "{link}_id" columns of its two links (as the table DDL writes them).
// A concrete type that others extend reads the junctions of all its
// implementors at once, as one inherited junction.
#include <fmt/format.h>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/through_links.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

std::string own_junction(const schema::TypeDescriptor& t, std::string_view link) {
    return fmt::format("{}.{}", t.table, link);
}

}  // namespace

ir::IrSource::From Compiler::owner_junction(const schema::TypeDescriptor& type, std::string_view link,
                                            const schema::TypeDescriptor* through) const {
    // An abstract type's links are in its implementors' tables. The view the export writes
    // under the type's own name for a materialized one holds them too, but a statement that
    // writes them reads them back by the tables it writes.
    const bool spread = has_subtypes(type) || type.abstract_;
    if (!spread) return ir::IrSource::Table{type.module, own_junction(type, link)};
    ir::IrSource::Inherited out;
    for (auto& impl : find_poly_implementors(schema::qualified_name(type))) {
        out.parts.emplace_back(ir::IrSource::Table{std::move(impl.table.module), fmt::format("{}.{}", impl.table.name, link)});
    }
    out.columns = {"source", "target"};
    if (through != nullptr) {
        for (auto& c : poly_dml_columns(*through)) {
            if (c != "id") out.columns.push_back(std::move(c));
        }
    }
    return out;
}

JunctionInfo Compiler::own_junction_info_for(const schema::TypeDescriptor& type, std::string_view link,
                                             std::string_view target, const std::optional<std::string>& through) {
    JunctionInfo out;
    if (!through) {
        out = {own_junction(type, link), type.module, "source", "target", nullptr, {}};
    } else if (const schema::TypeDescriptor& x = resolve_type(*through); x.junction) {
        out = {own_junction(type, link), type.module, "source", "target", &x, {}};
    } else {
        const schema::ThroughLinks links = schema::through_links(x, schema::qualified_name(type), target);
        out = {x.table, x.module, links.owner ? schema::link_column(links.owner->name) : "source",
               links.target ? schema::link_column(links.target->name) : "target", &x, {}};
    }
    out.rows = ir::IrSource::Table{out.module, out.table};
    out.link = std::string(link);
    return out;
}

JunctionInfo Compiler::junction_info_for(const schema::TypeDescriptor& type, std::string_view link,
                                         std::string_view target, const std::optional<std::string>& through) {
    JunctionInfo info = own_junction_info_for(type, link, target, through);
    if (info.through == nullptr || info.through->junction) info.rows = owner_junction(type, link, info.through);
    info.rows = junction_as_read(std::move(info.rows));
    return info;
}

ir::IrMultiLinkJoin Compiler::build_multilink_join(const schema::TypeDescriptor& type, std::string_view link,
                                                   std::string_view target, const std::optional<std::string>& through,
                                                   ir::IrSource* targets) {
    if (!through) {
        return ir::IrMultiLinkJoin::Standard{junction_as_read(owner_junction(type, link, nullptr), targets)};
    }
    const schema::TypeDescriptor& x = resolve_type(*through);
    if (x.junction) {
        return ir::IrMultiLinkJoin::Standard{junction_as_read(owner_junction(type, link, &x), targets)};
    }
    const schema::ThroughLinks links = schema::through_links(x, schema::qualified_name(type), target);
    if (links.owner == nullptr) {
        fail(type_err(fmt::format("through type {} has no link to {}", *through, schema::qualified_name(type))));
    }
    if (links.target == nullptr) fail(type_err(fmt::format("through type {} has no link to target {}", *through, target)));
    return ir::IrMultiLinkJoin::Through{junction_as_read(ir::IrSource::Table{x.module, x.table}, targets),
                                        schema::link_column(links.owner->name),
                                        schema::link_column(links.target->name)};
}

ir::IrSource Compiler::junction_source(const JunctionInfo& info, std::string alias) {
    return ir::IrSource{.row_kind = ir::RowKind::JunctionRows{info.module, info.link}, .from = info.rows,
                        .alias = std::move(alias), .poly = std::nullopt};
}

ir::IrExpr Compiler::junction_target_id_expr(const schema::TypeDescriptor& type, const schema::LinkDescriptor& link,
                                             std::string_view alias) {
    JunctionInfo info = junction_info_for(type, link.name, link.target, link.through);
    std::string j = fresh_alias();
    ir::IrExpr filter = ir::build::eq(ir::build::col(j, info.source_col, "uuid"),
                                      ir::build::col(std::string(alias), "id", "uuid"));
    std::vector<ir::IrShapePointer> shape;
    shape.push_back(ir::IrScalarPointer{.alias = "target", .column = info.target_col, .pg_type = "uuid",
                                        .tuple_shape = std::nullopt, .marker_offset = std::nullopt,
                                        .implicit_id = false});
    return ir::IrExpr::Subquery{
        ir::IrSelect::schema_bound(junction_source(info, std::move(j)), std::move(shape), std::move(filter))};
}

ir::IrSelect Compiler::junction_correlation_select(const schema::TypeDescriptor& type, std::string_view alias,
                                                   std::string_view link, std::string_view target,
                                                   const std::optional<std::string>& through) {
    std::string j = fresh_alias();
    JunctionInfo info = junction_info_for(type, link, target, through);
    ir::IrExpr filter = ir::build::eq(ir::build::col(j, info.source_col, "uuid"),
                                      ir::build::col(std::string(alias), "id", "uuid"));
    return ir::IrSelect::schema_bound(junction_source(info, std::move(j)), {}, std::move(filter));
}

ir::IrSelect Compiler::multilink_correlation_select(std::string_view name, const schema::TypeDescriptor& type,
                                                    std::string_view alias) {
    for (const auto& m : type.multilinks) {
        if (m.name == name) return junction_correlation_select(type, alias, m.name, m.target, m.through);
    }
    error::unreachable("a junction select was asked for a multi-link its type does not declare");
}

}  // namespace zorva::compiler
