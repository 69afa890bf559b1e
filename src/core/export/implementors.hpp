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

// Built over the types in schema order. Interfaces: every type that is not abstract joins the
// list of each name in its `interfaces`, and of each abstract type without a view that it names
// in `parents`. Bases: for every name B in some type's `bases` naming a type of the schema, B's
// own type heads B's list when it is concrete, and every concrete type naming B in `bases` or
// `parents` joins it. No type is listed twice. With `with_bases` false only the first pass runs.
ImplementorsMap interface_implementors(const schema::SchemaDescriptor& schema, bool with_bases = true);

}  // namespace zorva::export_
