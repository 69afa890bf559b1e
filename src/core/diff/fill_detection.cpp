#include "core/diff/fill_detection.hpp"

#include <algorithm>

#include "core/diff/junction_table.hpp"
#include "core/diff/name_key.hpp"
#include "core/diff/pg_object_name.hpp"
#include "core/export/junctions.hpp"
#include "core/export/names.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::diff {

std::vector<FillRequired> detect_fill_required(const schema::SchemaDescriptor& target, const DbState& current,
                                               const std::vector<TypeRename>& type_renames,
                                               const std::vector<ColRename>& col_renames) {
    std::vector<DbTable> renamed;
    if (!type_renames.empty() || !col_renames.empty()) {
        renamed = current.tables;
        apply_renames(renamed, type_renames, col_renames, target);
    }
    // By the names PostgreSQL keeps: a database read back holds a long table or column name cut.
    NameMap<const DbTable*> tables;
    for (const auto& t : renamed.empty() ? current.tables : renamed) {
        tables.try_emplace(NameKey{t.schema, pg_identifier(t.name)}, &t);
    }
    const auto held_column = [](const std::vector<DbColumn>& columns, std::string_view name) -> const DbColumn* {
        const std::string held = pg_identifier(name);
        const auto c = std::ranges::find_if(columns, [&](const DbColumn& col) { return pg_identifier(col.name) == held; });
        return c == columns.end() ? nullptr : &*c;
    };

    std::vector<FillRequired> out;
    for (const auto& type : target.types) {
        if (type.abstract_ || type.junction) continue;
        const auto found = tables.find(NameKey{type.module, pg_identifier(type.table)});
        if (found == tables.end()) continue;
        const auto column = [&](const std::string& name) { return held_column(found->second->columns, name); };
        const auto emit = [&](std::string name, std::string pg_type, bool is_new, std::optional<std::string> default_sql) {
            out.push_back({type.module, type.table, std::move(name), std::move(pg_type), type.name, is_new,
                           std::move(default_sql)});
        };

        for (const auto& p : type.properties) {
            if (p.nullable || p.is_pk) continue;
            const DbColumn* c = column(p.name);
            if (c != nullptr) {
                if (c->nullable) emit(p.name, schema::column_ddl_type(p, type.module), false, p.default_sql);
            } else if (!p.default_sql) {
                // A property with a default is added with it and has a value in every row.
                emit(p.name, schema::column_ddl_type(p, type.module), true, std::nullopt);
            }
        }
        for (const auto& l : type.links) {
            if (l.nullable || l.through) continue;
            std::string name = export_::link_column(l.name);
            const DbColumn* c = column(name);
            if (c == nullptr || c->nullable) emit(std::move(name), "uuid", c == nullptr, std::nullopt);
        }

        // The required link properties of a junction table that holds links already: its
        // columns have no default, so each new or once optional one needs a fill.
        const auto junction = [&](const std::string& link, const std::optional<std::string>& through) {
            const auto* junction_type = find_junction_type(target, through);
            std::string name = export_::junction_name(type.table, link);
            const auto held = tables.find(NameKey{type.module, pg_identifier(name)});
            if (junction_type == nullptr) return;
            // A junction table the migration creates and fills from the link's column (the link
            // kept there until now) holds links at once too.
            const DbColumn* carried = column(export_::link_column(link));
            if (held == tables.end() && (carried == nullptr || carried->pg_type != "uuid")) return;
            for (const auto& p : junction_type->properties) {
                if (p.nullable || p.name == "id") continue;
                const DbColumn* c = held == tables.end() ? nullptr : held_column(held->second->columns, p.name);
                if (c != nullptr && !c->nullable) continue;
                out.push_back({type.module, name, p.name, schema::column_ddl_type(p, junction_type->module),
                               junction_type->name, c == nullptr, std::nullopt});
            }
        };
        for (const auto& m : type.multilinks) junction(m.name, m.through);
        for (const auto& l : type.links) {
            if (l.through) junction(l.name, l.through);
        }
    }
    return out;
}

}  // namespace zorva::diff
