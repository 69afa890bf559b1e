#pragma once
// The columns that become required on a table with rows: the migration tool asks the user for a
// value to fill them with before they can be made NOT NULL.
#include <optional>
#include <string>
#include <vector>

#include "core/diff/db_state.hpp"
#include "core/diff/renames.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

struct FillRequired {
    std::string module;
    std::string table;
    std::string column;
    std::string pg_type;
    std::string type_name;
    bool is_new_column = false;
    std::optional<std::string> default_sql;  // the property's, for an existing column only
    friend bool operator==(const FillRequired&, const FillRequired&) = default;
};

// For each type whose table exists (a new table has no rows), in schema order: each required
// property, not a key, whose column is nullable today or missing without a default, then each
// required single link without `through` whose "{link}_id" column is nullable or missing. The
// confirmed renames are applied to a copy of `current` first: a renamed table has its rows under
// its new name, and a renamed column is not a new one.
std::vector<FillRequired> detect_fill_required(const schema::SchemaDescriptor& target, const DbState& current,
                                               const std::vector<TypeRename>& type_renames = {},
                                               const std::vector<ColRename>& col_renames = {});

}  // namespace zorva::diff
