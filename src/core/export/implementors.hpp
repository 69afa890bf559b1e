#pragma once
// Which tables hold the objects of a type that several types share: an interface's implementors,
// and a base type with its subtypes.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// From a type name (module::Name) to the types whose tables hold its objects, in order. The
// pointers point into the schema the map was built from.
using ImplementorsMap = std::unordered_map<std::string, std::vector<const schema::TypeDescriptor*>>;

// Two passes over the types in schema order. Interfaces: every type that is not abstract joins
// the list of each name in its `interfaces`, and of each abstract type without a view that it
// names only in `parents`. Bases: for every type R and every name B in its
// `bases` naming a type of the schema, B's own type joins B's list first when that list is still
// empty, then R joins it. With `with_bases` false only the first pass runs.
ImplementorsMap interface_implementors(const schema::SchemaDescriptor& schema, bool with_bases = true);

}  // namespace zorva::export_
