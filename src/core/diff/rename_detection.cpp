#include "core/diff/rename_detection.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>

#include "core/diff/column_diff.hpp"
#include "core/diff/implied_columns.hpp"
#include "core/diff/junction_table.hpp"
#include "core/diff/name_key.hpp"
#include "core/diff/pg_object_name.hpp"
#include "core/export/junctions.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::diff {
namespace {

// Search and vector columns belong to no property.
bool hidden(const std::string& column) { return column.starts_with("__"); }

bool has_table(const schema::TypeDescriptor& t) { return !t.abstract_ && !t.junction; }

// A table by the name PostgreSQL keeps: a database read back holds a long name cut, and the
// table under it is the same, not one dropped beside one added.
NameKey held(std::string_view module, std::string_view table) { return NameKey{std::string(module), pg_identifier(table)}; }

constexpr double kMinConfidence = 0.4;

// The share of names both sets hold, or none when neither holds any.
std::optional<double> shared_share(const std::unordered_set<std::string>& a, const std::unordered_set<std::string>& b) {
    const auto shared =
        static_cast<std::size_t>(std::ranges::count_if(b, [&](const std::string& n) { return a.contains(n); }));
    const std::size_t all = a.size() + b.size() - shared;
    if (all == 0) return std::nullopt;
    return static_cast<double>(shared) / static_cast<double>(all);
}

// A link renamed (a multi-link, or a single link through a junction type): the junction table of
// a link the target no longer has and the junction table a link of the target lacks, of the same
// owner and the same target, each the only one the other matches, as a dropped and an added
// column of one type make a column rename. Proposed as a rename of the junction table, which is
// what carries the links over; without it the diff drops the old table, links and all, and
// creates the new one empty. An owner or target whose table is itself being renamed (the old
// one gone from the target, the new one not yet in the state) matches too.
void junction_candidates(const schema::SchemaDescriptor& target, const DbState& current, const Guidance& guidance,
                         const NameSet& target_tables, const NameSet& current_tables,
                         std::vector<TypeRenameCandidate>& out) {
    const auto type_table = [&](std::string_view qualified) -> std::optional<NameKey> {
        for (const auto& t : target.types) {
            if (schema::is_qualified_name(qualified, t.module, t.name)) return held(t.module, t.table);
        }
        return std::nullopt;
    };
    const auto same_or_renamed = [&](const NameKey& old_table, const NameKey& new_table) {
        return old_table == new_table ||
               (!target_tables.contains(old_table) && !current_tables.contains(new_table));
    };

    struct Added {
        const schema::TypeDescriptor* owner;
        std::string_view link;
        std::string table;
        std::optional<NameKey> target;
        std::unordered_set<std::string> columns;
    };
    std::vector<Added> added;
    NameSet implied;
    export_::for_each_junction_link(target, [&](const export_::JunctionLink& link) {
        std::string table = export_::junction_name(link.owner->table, link.name);
        implied.insert(held(link.owner->module, table));
        if (current_tables.contains(held(link.owner->module, table))) return;
        std::unordered_set<std::string> columns{"source", "target"};
        if (const auto* junction = find_junction_type(target, *link.through)) {
            for (const auto& p : junction->properties) {
                if (p.name != "id") columns.insert(p.name);
            }
        }
        added.push_back({link.owner, link.name, std::move(table), type_table(link.target), std::move(columns)});
    });

    struct Dropped {
        const DbTable* table;
        NameKey owner;
        std::string_view link;
        std::optional<NameKey> target;
        std::unordered_set<std::string> columns;
    };
    std::vector<Dropped> dropped;
    for (const auto& t : current.tables) {
        const auto dot = t.name.rfind('.');
        const auto has = [&](std::string_view c) {
            return std::ranges::find(t.columns, c, &DbColumn::name) != t.columns.end();
        };
        if (dot == std::string::npos || !has("source") || !has("target")) continue;
        if (target_tables.contains(held(t.schema, t.name)) || implied.contains(held(t.schema, t.name))) continue;
        Dropped d{&t, held(t.schema, t.name.substr(0, dot)), std::string_view(t.name).substr(dot + 1), std::nullopt, {}};
        for (const auto& key : t.foreign_keys) {
            if (key.local_column == "target") d.target = held(key.ref_schema, key.ref_table);
        }
        for (const auto& c : t.columns) {
            if (!hidden(c.name)) d.columns.insert(c.name);
        }
        dropped.push_back(std::move(d));
    }

    // A link of the same name under a renamed owner travels with the owner's rename.
    const auto matches = [&](const Dropped& d, const Added& a) {
        return d.link != a.link && same_or_renamed(d.owner, held(a.owner->module, a.owner->table)) &&
               (!d.target || !a.target || same_or_renamed(*d.target, *a.target));
    };
    for (const auto& a : added) {
        const auto match = [&](const Dropped& d) { return matches(d, a); };
        if (std::ranges::count_if(dropped, match) != 1) continue;
        const Dropped& d = *std::ranges::find_if(dropped, match);
        if (std::ranges::count_if(added, [&](const Added& other) { return matches(d, other); }) != 1) continue;
        if (guidance.banned_type_renames.contains(TypeRename{d.table->schema, d.table->name, a.owner->module, a.table})) {
            continue;
        }
        const auto confidence = shared_share(d.columns, a.columns);
        if (!confidence || *confidence < kMinConfidence) continue;
        out.push_back({d.table->schema, d.table->name, a.owner->module, a.table, a.owner->name, *confidence});
    }
}

}  // namespace

std::vector<TypeRenameCandidate> detect_type_renames(const schema::SchemaDescriptor& target, const DbState& current,
                                                     const Guidance& guidance) {
    NameSet target_tables;
    for (const auto& t : target.types) {
        if (has_table(t)) target_tables.insert(held(t.module, t.table));
    }
    NameSet current_tables;
    for (const auto& t : current.tables) current_tables.insert(held(t.schema, t.name));

    std::vector<const DbTable*> old_tables;
    for (const auto& t : current.tables) {
        if (!target_tables.contains(held(t.schema, t.name))) old_tables.push_back(&t);
    }
    std::vector<const schema::TypeDescriptor*> new_types;
    for (const auto& t : target.types) {
        if (has_table(t) && !current_tables.contains(held(t.module, t.table))) new_types.push_back(&t);
    }

    std::vector<TypeRenameCandidate> out;
    for (const DbTable* old : old_tables) {
        std::unordered_set<std::string> old_names;
        for (const auto& c : old->columns) {
            if (!hidden(c.name)) old_names.insert(pg_identifier(c.name));
        }
        for (const auto* type : new_types) {
            std::unordered_set<std::string> new_names;
            for (const auto& p : type->properties) new_names.insert(pg_identifier(p.name));
            const auto confidence = shared_share(old_names, new_names);
            if (!confidence) continue;
            if (guidance.banned_type_renames.contains(TypeRename{old->schema, old->name, type->module, type->table})) continue;
            if (*confidence < kMinConfidence) continue;
            out.push_back({old->schema, old->name, type->module, type->table, type->name, *confidence});
        }
    }
    junction_candidates(target, current, guidance, target_tables, current_tables, out);
    std::ranges::stable_sort(out, std::ranges::greater{}, &TypeRenameCandidate::confidence);
    return out;
}

std::vector<ColRenameCandidate> detect_col_renames(const schema::SchemaDescriptor& target, const DbState& current,
                                                   const Guidance& guidance) {
    NameMap<const DbTable*> tables;
    for (const auto& t : current.tables) tables.try_emplace(held(t.schema, t.name), &t);

    std::vector<ColRenameCandidate> out;
    const auto table_candidates = [&](const std::string& module, const std::string& table,
                                      const std::vector<ImpliedColumn>& desired) {
        const auto found = tables.find(held(module, table));
        if (found == tables.end()) return;
        std::vector<const DbColumn*> columns;
        for (const auto& c : found->second->columns) {
            if (!hidden(c.name)) columns.push_back(&c);
        }
        // By the names PostgreSQL keeps: a database read back holds a long column name cut, which
        // is the same column, not one renamed.
        const auto same = [](std::string_view a, std::string_view b) { return pg_identifier(a) == pg_identifier(b); };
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
            if (std::ranges::none_of(desired, [&](const ImpliedColumn& d) { return same(d.name, c->name); })) {
                groups[pg_type_identity(c->pg_type)].dropped.push_back(c->name);
            }
        }
        for (const auto& d : desired) {
            if (std::ranges::none_of(columns, [&](const DbColumn* c) { return same(c->name, d.name); })) {
                auto& group = groups[pg_type_identity(d.pg_type)];
                group.added.push_back(d.name);
                group.pg_type = canonical_pg_type(d.pg_type);
            }
        }
        for (const auto& [identity, group] : groups) {
            if (group.dropped.size() != 1 || group.added.size() != 1) continue;
            const auto& [dropped, added, pg_type] = group;
            if (guidance.banned_col_renames.contains(ColRename{module, table, dropped[0], added[0]})) continue;
            out.push_back({module, table, dropped[0], added[0], pg_type});
        }
    };
    for (const auto& type : target.types) {
        if (has_table(type)) table_candidates(type.module, type.table, implied_columns(type));
    }
    // A renamed link property is a renamed column of each junction table that holds it: dropped
    // and added, its values were lost.
    export_::for_each_junction_link(target, [&](const export_::JunctionLink& link) {
        const auto* junction = find_junction_type(target, *link.through);
        if (junction == nullptr) return;
        std::vector<ImpliedColumn> desired{{"source", "uuid"}, {"target", "uuid"}};
        for (const auto& p : junction->properties) {
            if (p.name != "id") desired.push_back({p.name, schema::column_ddl_type(p, junction->module)});
        }
        table_candidates(link.owner->module, export_::junction_name(link.owner->table, link.name), desired);
    });
    return out;
}

}  // namespace zorva::diff
