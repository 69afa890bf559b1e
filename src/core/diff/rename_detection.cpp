#include "core/diff/rename_detection.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "core/diff/column_diff.hpp"
#include "core/diff/implied_columns.hpp"
#include "core/diff/name_key.hpp"

namespace zorva::diff {
namespace {

// Search and vector columns belong to no property.
bool hidden(const std::string& column) { return column.starts_with("__"); }

bool has_table(const schema::TypeDescriptor& t) { return !t.abstract_ && !t.junction; }

constexpr double kMinConfidence = 0.4;

}  // namespace

std::vector<TypeRenameCandidate> detect_type_renames(const schema::SchemaDescriptor& target, const DbState& current,
                                                     const Guidance& guidance) {
    NameSet target_tables;
    for (const auto& t : target.types) {
        if (has_table(t)) target_tables.emplace(t.module, t.table);
    }
    NameSet current_tables;
    for (const auto& t : current.tables) current_tables.emplace(t.schema, t.name);

    std::vector<const DbTable*> old_tables;
    for (const auto& t : current.tables) {
        if (!target_tables.contains(NameKey{t.schema, t.name})) old_tables.push_back(&t);
    }
    std::vector<const schema::TypeDescriptor*> new_types;
    for (const auto& t : target.types) {
        if (has_table(t) && !current_tables.contains(NameKey{t.module, t.table})) new_types.push_back(&t);
    }

    std::vector<TypeRenameCandidate> out;
    for (const DbTable* old : old_tables) {
        std::unordered_set<std::string> old_names;
        for (const auto& c : old->columns) {
            if (!hidden(c.name)) old_names.insert(c.name);
        }
        for (const auto* type : new_types) {
            std::unordered_set<std::string> new_names;
            for (const auto& p : type->properties) new_names.insert(p.name);
            const auto shared = static_cast<std::size_t>(
                std::ranges::count_if(new_names, [&](const std::string& n) { return old_names.contains(n); }));
            const std::size_t all = old_names.size() + new_names.size() - shared;
            if (all == 0) continue;
            if (guidance.banned_type_renames.contains(TypeRename{old->schema, old->name, type->module, type->table})) continue;
            const double confidence = static_cast<double>(shared) / static_cast<double>(all);
            if (confidence < kMinConfidence) continue;
            out.push_back({old->schema, old->name, type->module, type->table, type->name, confidence});
        }
    }
    std::ranges::stable_sort(out, std::ranges::greater{}, &TypeRenameCandidate::confidence);
    return out;
}

std::vector<ColRenameCandidate> detect_col_renames(const schema::SchemaDescriptor& target, const DbState& current,
                                                   const Guidance& guidance) {
    NameMap<const DbTable*> tables;
    for (const auto& t : current.tables) tables.try_emplace(NameKey{t.schema, t.name}, &t);

    std::vector<ColRenameCandidate> out;
    for (const auto& type : target.types) {
        if (!has_table(type)) continue;
        const auto found = tables.find(NameKey{type.module, type.table});
        if (found == tables.end()) continue;

        const auto desired = implied_columns(type);
        std::vector<const DbColumn*> columns;
        for (const auto& c : found->second->columns) {
            if (!hidden(c.name)) columns.push_back(&c);
        }
        // The type as both sides can name it (a snapshot read from the database says "integer"
        // where the schema says "int4") to the names dropped and added with it, and the added
        // column's type in the catalogue's spelling.
        struct Group {
            std::vector<std::string> dropped;
            std::vector<std::string> added;
            std::string pg_type;
        };
        std::map<std::string, Group> groups;
        for (const auto* c : columns) {
            if (std::ranges::none_of(desired, [&](const ImpliedColumn& d) { return d.name == c->name; })) {
                groups[pg_type_identity(c->pg_type)].dropped.push_back(c->name);
            }
        }
        for (const auto& d : desired) {
            if (std::ranges::none_of(columns, [&](const DbColumn* c) { return c->name == d.name; })) {
                auto& group = groups[pg_type_identity(d.pg_type)];
                group.added.push_back(d.name);
                group.pg_type = canonical_pg_type(d.pg_type);
            }
        }
        for (const auto& [identity, group] : groups) {
            if (group.dropped.size() != 1 || group.added.size() != 1) continue;
            const auto& [dropped, added, pg_type] = group;
            if (guidance.banned_col_renames.contains(ColRename{type.module, type.table, dropped[0], added[0]})) continue;
            out.push_back({type.module, type.table, dropped[0], added[0], pg_type});
        }
    }
    return out;
}

}  // namespace zorva::diff
