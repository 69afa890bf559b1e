// Junctions: where a multi-link, or a single link with a through type, keeps its
// pairs of ids, and the joins and correlated selects that read them.
//
// A link's own junction is the table "{owner table}.{link}" with the columns
// "source" and "target"; a through type that is a junction type only adds
// columns to it. A through type with a table of its own holds the pairs itself,
// in the "{link}_id" columns of its two links (as the table DDL writes them).
// A concrete type that others extend reads the junctions of all its
// implementors at once, through one inherited-junction text.
#include <fmt/format.h>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/inherited_junction.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/through_links.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {


std::string own_junction(const schema::TypeDescriptor& t, std::string_view link) {
    return fmt::format("{}.{}", t.table, link);
}

std::string link_column(const schema::LinkDescriptor& l) { return l.name + "_id"; }

}  // namespace

std::string Compiler::owner_junction(const schema::TypeDescriptor& type, std::string_view link,
                                     const schema::TypeDescriptor* through) const {
    if (!has_subtypes(type)) return own_junction(type, link);
    std::vector<ir::NamePair> pairs;
    for (auto& impl : find_poly_implementors(schema::qualified_name(type))) {
        pairs.emplace_back(std::move(impl.module), fmt::format("{}.{}", impl.table, link));
    }
    std::vector<std::string> columns{"source", "target"};
    if (through != nullptr) {
        for (auto& c : poly_dml_columns(*through)) {
            if (c != "id") columns.push_back(std::move(c));
        }
    }
    return ir::inherited_junction(pairs, columns);
}

JunctionInfo Compiler::own_junction_info_for(const schema::TypeDescriptor& type, std::string_view link,
                                             std::string_view target, const std::optional<std::string>& through) {
    if (!through) return {own_junction(type, link), type.module, "source", "target", nullptr};
    const schema::TypeDescriptor& x = resolve_type(*through);
    if (x.junction) return {own_junction(type, link), type.module, "source", "target", &x};
    const schema::ThroughLinks links = schema::through_links(x, schema::qualified_name(type), target);
    return {x.table, x.module, links.owner ? link_column(*links.owner) : "source",
            links.target ? link_column(*links.target) : "target", &x};
}

JunctionInfo Compiler::junction_info_for(const schema::TypeDescriptor& type, std::string_view link,
                                         std::string_view target, const std::optional<std::string>& through) {
    JunctionInfo info = own_junction_info_for(type, link, target, through);
    if (info.through == nullptr || info.through->junction) info.table = owner_junction(type, link, info.through);
    info.table = junction_as_read(info.table);
    return info;
}

ir::IrMultiLinkJoin Compiler::build_multilink_join(const schema::TypeDescriptor& type, std::string_view link,
                                                   std::string_view target, const std::optional<std::string>& through,
                                                   ir::IrSource* targets) {
    if (!through) {
        return ir::IrMultiLinkJoin::Standard{junction_as_read(owner_junction(type, link, nullptr), targets),
                                             type.module};
    }
    const schema::TypeDescriptor& x = resolve_type(*through);
    if (x.junction) {
        return ir::IrMultiLinkJoin::Standard{junction_as_read(owner_junction(type, link, &x), targets), type.module};
    }
    const schema::ThroughLinks links = schema::through_links(x, schema::qualified_name(type), target);
    if (links.owner == nullptr) {
        fail(type_err(fmt::format("through type {} has no link to {}", *through, schema::qualified_name(type))));
    }
    if (links.target == nullptr) fail(type_err(fmt::format("through type {} has no link to target {}", *through, target)));
    return ir::IrMultiLinkJoin::Through{junction_as_read(x.table, targets), x.module, link_column(*links.owner),
                                        link_column(*links.target)};
}

ir::IrSource Compiler::junction_source(const JunctionInfo& info, std::string alias) {
    return ir::IrSource{.type_name = info.module + "::__jt__", .from = ir::IrSource::Table{info.module, info.table},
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
