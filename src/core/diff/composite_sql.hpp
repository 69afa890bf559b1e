#pragma once
// CREATE TYPE statements for composite types, guarded so that creating an existing type is
// ignored.
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diff/db_state.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::diff {

// The quoted references of the composite types a diff rebuilds.
using RebuiltComposites = std::set<std::string, std::less<>>;

// A composite of the target schema under `reference`. An attribute whose type (less one
// trailing "[]") is a rebuilt composite's reference is written with that composite's temporary
// "{name}__new" reference, "[]" kept, so that the rebuild can build the new types side by side
// with the old ones; `composites` (reference, type) says where that composite lives. A rebuilt
// reference missing from `composites` keeps the attribute's own text.
std::string create_composite_sql(std::string_view reference, const std::vector<schema::TupleAttribute>& attributes,
                                 const RebuiltComposites& rebuilt,
                                 std::span<const std::pair<std::string, schema::TupleType>> composites);

// A composite of a snapshot, attribute types exactly as stored.
std::string create_db_composite_sql(const std::vector<DbCompositeAttr>& attributes, std::string_view reference);

}  // namespace zorva::diff
