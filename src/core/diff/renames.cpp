#include "core/diff/renames.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "common/name_hash.hpp"
#include "common/sql_quote.hpp"
#include "core/diff/implied_columns.hpp"
#include "core/diff/pg_object_name.hpp"
#include "core/export/index_names.hpp"
#include "core/export/junctions.hpp"
#include "core/schema/link_column.hpp"

namespace zorva::diff {
namespace {

DbTable* find_table(std::vector<DbTable>& tables, const std::string& schema, const std::string& name) {
    const auto found = std::ranges::find_if(tables, [&](const DbTable& t) { return t.schema == schema && t.name == name; });
    return found == tables.end() ? nullptr : &*found;
}

// The longest name PostgreSQL keeps.
constexpr std::size_t kMaxName = 63;

// The name `name` takes when its table is renamed by one of `prefixes` (old, new), tried in
// order; none when it does not begin with any old one.
std::optional<std::string> renamed_name(std::string_view name,
                                        const std::vector<std::pair<std::string, std::string>>& prefixes) {
    for (const auto& [old_prefix, new_prefix] : prefixes) {
        if (name.size() <= old_prefix.size() || !name.starts_with(old_prefix)) continue;
        const char next = name[old_prefix.size()];
        if (next != '_' && next != '.') continue;
        return new_prefix + std::string(name.substr(old_prefix.size()));
    }
    return std::nullopt;
}

// A name of 63 bytes may be capped, its tail a hash of the whole: that tail cannot follow a
// rename.
bool may_be_capped(std::string_view name) { return name.size() >= kMaxName; }

class TableObjects {
public:
    TableObjects(DbTable& table, std::vector<std::pair<std::string, std::string>> prefixes)
        : table_(table), prefixes_(std::move(prefixes)), qualified_(sql::qn(table.schema, table.name)) {}

    // `junction`: the "source" key is the one PostgreSQL named (see rename_table_objects); a
    // stored snapshot names it otherwise than the database.
    void keys(bool junction, std::vector<DiffOp>& out) {
        for (auto& key : table_.foreign_keys) {
            if (auto name = renamed_name(key.constraint_name, prefixes_); name && !may_be_capped(key.constraint_name)) {
                if (!junction || key.local_column != "source") rename_key(key.constraint_name, *name, out);
                key.constraint_name = std::move(*name);
            }
        }
    }

    void indexes(std::string_view old_table, std::vector<DiffOp>& out) {
        for (auto& index : table_.indexes) {
            // The export leaves a unique index on columns for PostgreSQL to name; a snapshot
            // stored before the diff named them alike calls them otherwise.
            if (index.is_unique && !index.columns.empty()) {
                const std::string old_name = pg_index_name(old_table, index.columns);
                std::string new_name = pg_index_name(table_.name, index.columns);
                rename_index(old_name, new_name, out);
                if (index.name == old_name) {
                    index.name = std::move(new_name);
                    continue;
                }
            }
            if (auto name = renamed_name(index.name, prefixes_); name && !may_be_capped(index.name)) {
                rename_index(index.name, sql::capped_index_name(*name), out);
                index.name = sql::capped_index_name(std::move(*name));
            }
        }
    }

    // PostgreSQL 18 names each column's NOT NULL constraint after the table and the column.
    void not_null_constraints(std::string_view old_table, std::vector<DiffOp>& out) {
        for (const auto& c : table_.columns) {
            if (!c.nullable) {
                rename_key(pg_object_name(old_table, c.name, "not_null"), pg_object_name(table_.name, c.name, "not_null"),
                           out);
            }
        }
    }

    // The column `from`, renamed to `to` in the table already: its NOT NULL constraint and the
    // unique indexes over it that PostgreSQL named after the columns.
    void column_renamed(const std::string& from, const std::string& to, std::vector<DiffOp>& out) {
        const auto column = std::ranges::find(table_.columns, to, &DbColumn::name);
        if (column != table_.columns.end() && !column->nullable) {
            rename_key(pg_object_name(table_.name, from, "not_null"), pg_object_name(table_.name, to, "not_null"), out);
        }
        // A link's key is named after the link ("{table}_{link}_fkey"): renamed with its column,
        // or the diff adds the key of the new name beside it.
        for (auto& key : table_.foreign_keys) {
            if (key.local_column != from && key.local_column != to) continue;
            key.local_column = to;
            const auto old_link = schema::link_of_column(from);
            const auto new_link = schema::link_of_column(to);
            if (!old_link || !new_link || key.constraint_name != fmt::format("{}_{}_fkey", table_.name, *old_link)) continue;
            std::string name = fmt::format("{}_{}_fkey", table_.name, *new_link);
            rename_key(key.constraint_name, name, out);
            key.constraint_name = std::move(name);
        }
        for (auto& index : table_.indexes) {
            if (std::ranges::find(index.columns, from) == index.columns.end()) continue;
            const std::string old_name = pg_index_name(table_.name, index.columns);
            std::ranges::replace(index.columns, from, to);
            if (!index.is_unique) continue;
            std::string new_name = pg_index_name(table_.name, index.columns);
            rename_index(old_name, new_name, out);
            if (index.name == old_name) index.name = std::move(new_name);
        }
    }

    // The plain indexes the schema declares on `type` (this table), named after their
    // pointers: each over a renamed column goes from the name its old pointers gave it to the
    // name the export gives it now. `renames` are the column renames of this table, old column
    // by new one.
    void plain_indexes_renamed(const schema::TypeDescriptor& type,
                               const std::vector<std::pair<std::string, std::string>>& renames,
                               std::vector<DiffOp>& out) {
        for (std::size_t i = 0; i < type.indexes.size(); ++i) {
            const schema::IndexDescriptor& index = type.indexes[i];
            if (index.expression) continue;
            schema::IndexDescriptor before = index;
            for (auto& pointer : before.pointers) {
                if (auto old = old_pointer(type, pointer, renames)) pointer = std::move(*old);
            }
            if (before.pointers == index.pointers) continue;
            const std::string from = indexes::plain_index_name(table_.name, before, i);
            std::string to = indexes::plain_index_name(table_.name, index, i);
            rename_index(from, to, out);
            for (auto& held : table_.indexes) {
                if (held.name == from) held.name = to;
            }
        }
    }

    void rename_index(const std::string& from, const std::string& to, std::vector<DiffOp>& out) {
        if (from == to || !done_.insert(from).second) return;
        out.push_back(DiffOp{fmt::format("ALTER INDEX IF EXISTS {}.{} RENAME TO {};", sql::pg_schema(table_.schema),
                                         sql::qi(from), sql::qi(to))});
    }

    void rename_key(const std::string& from, const std::string& to, std::vector<DiffOp>& out) {
        if (from == to || !done_.insert(from).second) return;
        // RENAME CONSTRAINT has no IF EXISTS: a key the database lacks is passed over here.
        out.push_back(DiffOp{fmt::format(
            "DO {};", sql::dollar_quote(fmt::format(" BEGIN ALTER TABLE {} RENAME CONSTRAINT {} TO {}; EXCEPTION WHEN "
                                                    "undefined_object THEN NULL; END ",
                                                    qualified_, sql::qi(from), sql::qi(to))))});
    }

private:
    // The name `pointer` had before its column was renamed: the old column for a property, the
    // old column without "_id" for a link; none when its column was not renamed.
    static std::optional<std::string> old_pointer(const schema::TypeDescriptor& type, const std::string& pointer,
                                                  const std::vector<std::pair<std::string, std::string>>& renames) {
        const std::string column = pointer_column(type, pointer);
        const auto renamed = std::ranges::find(renames, column, &std::pair<std::string, std::string>::second);
        if (renamed == renames.end()) return std::nullopt;
        if (column == pointer) return renamed->first;
        return schema::link_of_column(renamed->first);
    }

    DbTable& table_;
    std::vector<std::pair<std::string, std::string>> prefixes_;
    std::string qualified_;
    std::set<std::string, std::less<>> done_;
};

}  // namespace

std::vector<DiffOp> rename_table_objects(std::vector<DbTable>& renamed, const std::vector<DbTable>& original,
                                         const std::vector<TypeRename>& type_renames,
                                         const schema::SchemaDescriptor& target) {
    std::vector<DiffOp> out;
    const auto junction_objects = [&](DbTable& junction, const TypeRename& j,
                                      std::vector<std::pair<std::string, std::string>> prefixes) {
        TableObjects objects(junction, std::move(prefixes));
        objects.rename_index(pg_object_name(j.old_table, std::nullopt, "pkey"),
                             pg_object_name(j.new_table, std::nullopt, "pkey"), out);
        objects.rename_key(pg_object_name(j.old_table, "source", "fkey"), pg_object_name(j.new_table, "source", "fkey"),
                           out);
        objects.not_null_constraints(j.old_table, out);
        objects.keys(true, out);
        objects.indexes(j.old_table, out);
    };
    for (const auto& r : type_renames) {
        if (r.old_table == r.new_table) continue;
        DbTable* table = find_table(renamed, r.new_module, r.new_table);
        if (table == nullptr) continue;
        // A renamed link's junction table: its target key is named after the owner's table and
        // the link ("{table}_{link}_target_fkey"), its other names after the junction table.
        if (const auto link = junction_link(target, r.new_module, r.new_table)) {
            const auto dot = r.old_table.rfind('.');
            std::vector<std::pair<std::string, std::string>> prefixes{{r.old_table, r.new_table}};
            if (dot != std::string::npos) {
                prefixes.emplace_back(fmt::format("{}_{}", r.old_table.substr(0, dot), r.old_table.substr(dot + 1)),
                                      fmt::format("{}_{}", link->owner->table, link->link));
            }
            junction_objects(*table, r, std::move(prefixes));
            continue;
        }
        const auto junctions = junction_renames(target, original, r);
        TableObjects objects(*table, {{r.old_table, r.new_table}});
        objects.rename_index(pg_object_name(r.old_table, std::nullopt, "pkey"),
                             pg_object_name(r.new_table, std::nullopt, "pkey"), out);
        objects.not_null_constraints(r.old_table, out);
        objects.keys(false, out);
        objects.indexes(r.old_table, out);
        for (const auto& j : junctions) {
            DbTable* junction = find_table(renamed, j.new_module, j.new_table);
            if (junction == nullptr) continue;
            junction_objects(*junction, j, {{j.old_table, j.new_table}, {r.old_table, r.new_table}});
        }
    }
    return out;
}

std::vector<DiffOp> rename_column_objects(std::vector<DbTable>& renamed, const std::vector<ColRename>& col_renames,
                                          const schema::SchemaDescriptor& target) {
    std::vector<DiffOp> out;
    for (const auto& r : col_renames) {
        if (r.old_col == r.new_col) continue;
        if (DbTable* table = find_table(renamed, r.module, r.table)) {
            TableObjects(*table, {}).column_renamed(r.old_col, r.new_col, out);
        }
    }
    // An index over several renamed columns is renamed once, from the name all its old
    // pointers gave it.
    std::set<std::pair<std::string, std::string>> tables_done;
    for (const auto& r : col_renames) {
        if (!tables_done.emplace(r.module, r.table).second) continue;
        DbTable* table = find_table(renamed, r.module, r.table);
        const auto type = std::ranges::find_if(target.types, [&](const schema::TypeDescriptor& t) {
            return !t.abstract_ && t.module == r.module && t.table == r.table;
        });
        if (table == nullptr || type == target.types.end()) continue;
        std::vector<std::pair<std::string, std::string>> renames;
        for (const auto& c : col_renames) {
            if (c.module == r.module && c.table == r.table && c.old_col != c.new_col) renames.emplace_back(c.old_col, c.new_col);
        }
        TableObjects(*table, {}).plain_indexes_renamed(*type, renames, out);
    }
    return out;
}

std::optional<JunctionOwner> junction_link(const schema::SchemaDescriptor& target, std::string_view module,
                                          std::string_view table) {
    std::optional<JunctionOwner> out;
    export_::for_each_junction_link(target, [&](const export_::JunctionLink& link) {
        if (!out && link.owner->module == module && export_::junction_name(link.owner->table, link.name) == table) {
            out = JunctionOwner{link.owner, std::string(link.name)};
        }
    });
    return out;
}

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
        DbTable* t = find_table(tables, r.old_module, r.old_table);
        if (t == nullptr) return;
        t->schema = r.new_module;
        t->name = r.new_table;
        // A key follows the table it refers to when that is renamed, as in the database; read
        // with the old name, it would seem to refer elsewhere and be written again.
        for (auto& table : tables) {
            for (auto& key : table.foreign_keys) {
                if (key.ref_schema == r.old_module && key.ref_table == r.old_table) {
                    key.ref_schema = r.new_module;
                    key.ref_table = r.new_table;
                }
            }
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
