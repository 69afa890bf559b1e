#pragma once
// Proposals of renames for the migration tool to put to the user: a table the schema no longer
// has that looks like a type that has no table yet, and a dropped column that looks like an added
// one. A diff cannot tell either from a drop and a create, which would lose the rows.
#include <set>
#include <string>
#include <vector>

#include "core/diff/db_state.hpp"
#include "core/diff/renames.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// The renames the user rejected in one run, never proposed again; compared byte for byte.
struct Guidance {
    std::set<TypeRename> banned_type_renames;
    std::set<ColRename> banned_col_renames;
};

struct TypeRenameCandidate {
    std::string old_module;
    std::string old_table;
    std::string new_module;
    std::string new_table;
    std::string new_type_name;
    double confidence = 0;  // the share of column names both have, 0.4 to 1
    friend bool operator==(const TypeRenameCandidate&, const TypeRenameCandidate&) = default;
};

struct ColRenameCandidate {
    std::string module;
    std::string table;
    std::string old_col;
    std::string new_col;
    std::string pg_type;  // the type both columns share
    friend bool operator==(const ColRenameCandidate&, const ColRenameCandidate&) = default;
};

// Every pair of a table the target does not have (junction tables included) and a type of the
// target without a table that share at least 40% of their names (the table's columns less the
// hidden "__" ones, the type's properties), best first; pairs of equal confidence in the order of
// the state's tables, then of the schema's types. A table or a type may appear in several pairs.
// Besides, a renamed link: the junction table "{owner}.{old link}" of a link the target no longer
// has to the junction table "{owner}.{new link}" of a link the state lacks, when the two have the
// same owner and target and neither matches another (an owner or target renamed too still
// matches, unless the link keeps its name: the owner's rename takes that junction table along);
// `new_type_name` is then the owner's type name.
std::vector<TypeRenameCandidate> detect_type_renames(const schema::SchemaDescriptor& target, const DbState& current,
                                                     const Guidance& guidance);

// For each type whose table exists: a dropped and an added column of the same type (exact text)
// when the table drops exactly one column of that type and adds exactly one. Types in schema
// order; the order within one table is unspecified. Then the same for the link properties of
// each junction table that exists ("{owner}.{link}", in the order its links are exported).
std::vector<ColRenameCandidate> detect_col_renames(const schema::SchemaDescriptor& target, const DbState& current,
                                                   const Guidance& guidance);

}  // namespace zorva::diff
