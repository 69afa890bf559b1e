#include "core/diff/renames.hpp"

#include <algorithm>

#include "core/export/junctions.hpp"

namespace zorva::diff {
namespace {

DbTable* find_table(std::vector<DbTable>& tables, const std::string& schema, const std::string& name) {
    const auto found = std::ranges::find_if(tables, [&](const DbTable& t) { return t.schema == schema && t.name == name; });
    return found == tables.end() ? nullptr : &*found;
}

}  // namespace

std::vector<TypeRename> junction_renames(const schema::SchemaDescriptor& target, const std::vector<DbTable>& tables,
                                         const TypeRename& rename) {
    const auto type = std::ranges::find_if(target.types, [&](const schema::TypeDescriptor& t) {
        return !t.abstract_ && !t.junction && t.module == rename.new_module && t.table == rename.new_table;
    });
    if (type == target.types.end()) return {};
    std::vector<TypeRename> out;
    const auto add = [&](const std::string& link) {
        std::string old_name = export_::junction_name(rename.old_table, link);
        const bool present = std::ranges::any_of(
            tables, [&](const DbTable& t) { return t.schema == rename.old_module && t.name == old_name; });
        if (present) {
            out.push_back({rename.old_module, std::move(old_name), rename.new_module,
                           export_::junction_name(rename.new_table, link)});
        }
    };
    for (const auto& m : type->multilinks) add(m.name);
    for (const auto& l : type->links) {
        if (l.through) add(l.name);
    }
    return out;
}

void apply_renames(std::vector<DbTable>& tables, const std::vector<TypeRename>& type_renames,
                   const std::vector<ColRename>& col_renames, const schema::SchemaDescriptor& target) {
    const auto rename_table = [&](const TypeRename& r) {
        if (DbTable* t = find_table(tables, r.old_module, r.old_table)) {
            t->schema = r.new_module;
            t->name = r.new_table;
        }
    };
    for (const auto& r : type_renames) {
        // Found before the owner moves, while the junction tables still carry its old name.
        const auto junctions = junction_renames(target, tables, r);
        rename_table(r);
        for (const auto& j : junctions) rename_table(j);
    }
    for (const auto& r : col_renames) {
        DbTable* t = find_table(tables, r.module, r.table);
        if (t == nullptr) continue;
        const auto column = std::ranges::find_if(t->columns, [&](const DbColumn& c) { return c.name == r.old_col; });
        if (column != t->columns.end()) column->name = r.new_col;
    }
}

}  // namespace zorva::diff
