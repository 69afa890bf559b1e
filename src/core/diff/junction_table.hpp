#pragma once
// The table of a multi-link, or of a single link stored through a junction type: one row per
// (source, target) pair, with the junction type's properties as further columns.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/diff_op.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// The junction type `through` names (module::Name), the first of that name; null for none, or
// for a type of that name that is no junction type.
const schema::TypeDescriptor* find_junction_type(const schema::SchemaDescriptor& schema,
                                                 const std::optional<std::string>& through);

// Appends the CREATE TABLE IF NOT EXISTS of the junction table "{table}.{link}" (one quoted
// identifier, in the owner's module). `through` names the junction type (module::Name) whose
// properties other than `id` become columns; a name that is no junction type of the schema adds
// none. `single` (a single link) keys the table by source alone, a multi-link by both columns.
// The target column's foreign key is added separately. A required property named in `filled` is
// created optional: the table is filled with links at once, and the fill sets it NOT NULL after.
void emit_junction_table(const schema::TypeDescriptor& owner, std::string_view link,
                         const std::optional<std::string>& through, const schema::SchemaDescriptor& schema,
                         bool single, std::vector<DiffOp>& ops, const std::set<std::string, std::less<>>& filled = {});

}  // namespace zorva::diff
