#pragma once
// Whether a type that implements interfaces declares their pointers itself. A
// type's pointers are read from its own declaration alone (its table's columns,
// what a query may read of it, the interface view's columns on each
// implementor's table): a pointer declared on the interface only validates,
// then fails in the first query or migration that reads it there.
#include <string>
#include <vector>

namespace zorva::schema {
struct SchemaDescriptor;
struct TypeDescriptor;
}  // namespace zorva::schema

namespace zorva::validate {

// One problem for each interface `type` lists whose pointers it does not all
// declare, naming the type, the interface and those pointers; an interface the
// schema does not hold is passed over.
std::vector<std::string> missing_interface_pointers(const schema::TypeDescriptor& type,
                                                      const schema::SchemaDescriptor& schema);

}  // namespace zorva::validate
