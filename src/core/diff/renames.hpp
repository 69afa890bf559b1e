#pragma once
// Renames the user confirmed during a migration run, and applying them to a snapshot so that the
// diff sees the renamed tables and columns as the ones the schema wants rather than as a drop and
// a create (which would lose their rows).
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/db_state.hpp"
#include "core/diff/diff_op.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// A table renamed, possibly into another module.
struct TypeRename {
    std::string old_module;
    std::string old_table;
    std::string new_module;
    std::string new_table;
    friend auto operator<=>(const TypeRename&, const TypeRename&) = default;
};

// A column renamed; the table is named as it is after the type renames.
struct ColRename {
    std::string module;
    std::string table;
    std::string old_col;
    std::string new_col;
    friend auto operator<=>(const ColRename&, const ColRename&) = default;
};

// The link whose junction table `table` of `module` is in `target`: its owner type and name.
struct JunctionOwner {
    const schema::TypeDescriptor* owner;
    std::string link;
};
std::optional<JunctionOwner> junction_link(const schema::SchemaDescriptor& target, std::string_view module,
                                          std::string_view table);

// The junction tables that travel with a renamed type: for each multi-link and each link through a
// junction type of the type `new_module`/`new_table` names in `target`, the table
// "{old_table}.{link}" of the old module that `tables` holds, moved to "{new_table}.{link}" in the
// new module. Without them the diff would drop the old junction tables, links and all, and create
// empty ones.
std::vector<TypeRename> junction_renames(const schema::SchemaDescriptor& target, const std::vector<DbTable>& tables,
                                         const TypeRename& rename);

// Renames, in order, the first table each type rename names together with its junction tables (as
// `junction_renames` finds them in `target`), then in the first table each column rename names the
// first column of the old name. Renames that name nothing do nothing; types, defaults and
// nullability stay, and the foreign keys, indexes, checks and triggers keep their old names,
// save that a key refers to a renamed table by its new name.
void apply_renames(std::vector<DbTable>& tables, const std::vector<TypeRename>& type_renames,
                   const std::vector<ColRename>& col_renames, const schema::SchemaDescriptor& target);

// After the type renames: the statements that give the foreign keys and indexes of each renamed
// table and of its junction tables the names the export gives them under the new table name,
// and the same renames in `renamed` (the tables with `apply_renames` done; `original`, before it).
// A name takes the new table name where it begins with the old one followed by "_" or "." (a
// junction table's own keys may also begin with its owner's table); the primary key and a
// junction table's "source" key, the NOT NULL constraints of required columns and the unique
// indexes on columns, which PostgreSQL names after the table and a snapshot does not list (or
// lists by another name), are renamed too. Every statement leaves alone a name the database
// does not hold, since a stored snapshot may name an object otherwise than the database does.
// A rename of a junction table itself (a renamed link, which `junction_link` finds in `target`)
// also takes its target key from "{old owner}_{old link}_target_fkey" to the export's name.
// Without them the old names stay beside the new ones the diff adds: two identical keys per link.
std::vector<DiffOp> rename_table_objects(std::vector<DbTable>& renamed, const std::vector<DbTable>& original,
                                         const std::vector<TypeRename>& type_renames,
                                         const schema::SchemaDescriptor& target);

// After the column renames (in `renamed` already): the statements that give a renamed column's
// NOT NULL constraint and the unique indexes over it the names PostgreSQL gives them under the
// new column name, and the plain indexes `target` declares over it the names the export gives
// them under the new pointer names, like rename_table_objects leaving alone a name the database
// does not hold. Without them the diff builds the index again under its new name beside the old
// one.
std::vector<DiffOp> rename_column_objects(std::vector<DbTable>& renamed, const std::vector<ColRename>& col_renames,
                                          const schema::SchemaDescriptor& target);

}  // namespace zorva::diff
