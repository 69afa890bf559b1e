#pragma once
// The views through which an abstract, materialized type reads as one relation over its
// implementors' tables, and one view per junction-backed link of such a type over the
// implementors' junction tables.
#include <string>
#include <vector>

#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// Appends "CREATE VIEW {type's table} AS\n" and one SELECT per implementor joined by
// "\n    UNION ALL\n", then ";\n\n". The columns are the type's properties and its single links'
// "{}_id" columns; links through junction types have none.
void emit_one_interface_view(const schema::TypeDescriptor& type,
                             const std::vector<const schema::TypeDescriptor*>& implementors, std::string& out);

struct ViewDdl {
    std::string module;
    std::string name;  // the type's name (the view is named by its table), or the junction view's name
    std::string ddl;   // ends in ";"
    friend bool operator==(const ViewDdl&, const ViewDdl&) = default;
};

// The type views for the diff, from the interfaces alone (bases take no part).
std::vector<ViewDdl> interface_view_ddl_with_names(const schema::SchemaDescriptor& schema);

// The junction views, named "{table}.{link}" in the type's schema.
std::vector<ViewDdl> interface_junction_view_ddl_with_names(const schema::SchemaDescriptor& schema);

}  // namespace zorva::export_
