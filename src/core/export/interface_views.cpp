/*
 * Writes the CREATE VIEW statements that let an abstract, materialized type be read like a table,
 * by joining its implementors' tables, and likewise their junction tables, with UNION ALL. The
 * implementor map supplies the tables for both lists, and its pointers lead into the schema, which
 * must stay in place while the map is used. Types are visited in schema order, and one without
 * implementors gets no view.
 */
#include "core/export/interface_views.hpp"

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "common/text/white_space.hpp"
#include "core/export/implementors.hpp"
#include "core/export/junctions.hpp"
#include "core/export/names.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::export_ {
namespace {

using schema::TypeDescriptor;

bool viewed(const TypeDescriptor& t) { return t.abstract_ && t.materialized; }

}  // namespace

void emit_one_interface_view(const TypeDescriptor& type, const std::vector<const TypeDescriptor*>& implementors,
                             std::string& out) {
    // UNION ALL matches columns by position, so one list is built and used for every implementor;
    // each table must hold columns of these names.
    std::string select;
    const auto add = [&](const std::string& column) {
        if (!select.empty()) select += ", ";
        select += sql::qi(column);
    };
    for (const auto& p : type.properties) add(p.name);
    for (const auto& l : type.links) {
        if (!l.through) add(link_column(l.name));
    }
    out += fmt::format("CREATE VIEW {} AS\n", sql::qn(type.module, type.table));
    bool first = true;
    for (const auto* impl : implementors) {
        if (!first) out += "\n    UNION ALL\n";
        first = false;
        out += fmt::format("    SELECT {} FROM {}", select, sql::qn(impl->module, impl->table));
    }
    out += ";\n\n";
}

std::vector<ViewDdl> interface_view_ddl_with_names(const schema::SchemaDescriptor& schema) {
    const ImplementorsMap implementors = interface_implementors(schema, false);
    std::vector<ViewDdl> out;
    for (const auto& t : schema.types) {
        if (!viewed(t)) continue;
        const auto found = implementors.find(schema::qualified_name(t));
        // Without an implementor the statement would have no SELECT after AS, which the server
        // refuses.
        if (found == implementors.end() || found->second.empty()) continue;
        std::string ddl;
        emit_one_interface_view(t, found->second, ddl);
        // The emitted text ends in blank space meant for a script; trimming leaves ";" as its end.
        std::string trimmed(text::trim_white_space(ddl));
        if (!trimmed.empty()) out.push_back({t.module, t.name, std::move(trimmed)});
    }
    return out;
}

std::vector<ViewDdl> interface_junction_view_ddl_with_names(const schema::SchemaDescriptor& schema) {
    const ImplementorsMap implementors = interface_implementors(schema);
    std::vector<ViewDdl> out;
    for (const auto& t : schema.types) {
        if (!viewed(t)) continue;
        const auto found = implementors.find(schema::qualified_name(t));
        if (found == implementors.end() || found->second.empty()) continue;
        const auto view = [&](const std::string& link, const std::optional<std::string>& through) {
            std::string columns = "source, target";
            if (through) {
                for (const auto& j : schema.types) {
                    // The junction type's properties follow the two ends, without `id`. If no
                    // junction type matches, the view has the two ends alone.
                    if (!j.junction || !schema::is_qualified_name(*through, j.module, j.name)) continue;
                    for (const auto& p : j.properties) {
                        if (p.name != "id") columns += ", " + sql::qi(p.name);
                    }
                    break;
                }
            }
            std::string name = junction_name(t.table, link);
            std::string selects;
            // For table named, link tags and implementors doc and note, the view named.tags reads
            // doc.tags and then note.tags.
            for (const auto* impl : found->second) {
                if (!selects.empty()) selects += "\n    UNION ALL\n";
                selects += fmt::format("    SELECT {} FROM {}", columns,
                                       sql::qn(impl->module, junction_name(impl->table, link)));
            }
            std::string ddl = fmt::format("CREATE VIEW {} AS\n{};", sql::qn(t.module, name), selects);
            out.push_back({t.module, std::move(name), std::move(ddl)});
        };
        for (const auto& m : t.multilinks) view(m.name, m.through);
        for (const auto& l : t.links) {
            // A single link has junction tables only when it goes through a junction type;
            // otherwise its value is the id column in the type view.
            if (l.through) view(l.name, l.through);
        }
    }
    return out;
}

}  // namespace zorva::export_
