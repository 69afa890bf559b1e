#pragma once
// The order in which object types' tables are created: the target of every plain single link
// before the table that refers to it.
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// Indices into `types`: a depth-first post-order over single links without `through`, started
// from each type in schema order. Targets in `polymorphic` (module::Name; they get no foreign
// key) and targets outside the schema do not order anything; a cycle is broken where the walk
// meets a type still in progress. Every type is listed exactly once and this never fails,
// however long the chains of links.
std::vector<std::size_t> topo_sort_types(const std::vector<schema::TypeDescriptor>& types,
                                         const std::set<std::string, std::less<>>& polymorphic);

}  // namespace zorva::diff
