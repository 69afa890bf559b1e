/*
 * Builds descriptors from a few arguments and leaves every other field at its default, so that a
 * test sets only what it is about. The single builders return plain values that callers go on
 * changing; schema_of then takes the finished types or lists and turns them into one schema.
 * Changes to a type after that call don't reach the schema.
 */
#pragma once
// Small schemas for the export's tests.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/schema/descriptors.hpp"

namespace zorva::testing::build {

using namespace zorva::schema;

// Properties are required unless told otherwise, while link_to makes links nullable by default, so
// a required link needs its last argument.
inline PropertyDescriptor prop(std::string name, std::string pg_type = "text", bool nullable = false) {
    return PropertyDescriptor{.name = std::move(name), .pg_type = std::move(pg_type), .nullable = nullable};
}

// The usual key: id uuid DEFAULT uuidv7(), primary key.
inline PropertyDescriptor id_prop() {
    PropertyDescriptor p = prop("id", "uuid");
    p.default_sql = "uuidv7()";
    p.is_pk = true;
    return p;
}

inline LinkDescriptor link_to(std::string name, std::string target, std::vector<OnDeletePolicy> on_delete = {},
                           bool nullable = true) {
    return LinkDescriptor{.name = std::move(name), .target = std::move(target), .nullable = nullable,
                          .on_delete = std::move(on_delete)};
}

inline MultiLinkDescriptor multi(std::string name, std::string target, std::vector<OnDeletePolicy> on_delete = {}) {
    return MultiLinkDescriptor{.name = std::move(name), .target = std::move(target), .on_delete = std::move(on_delete)};
}

inline OnDeletePolicy target_side(DeleteAction action) { return {DeleteSide::Target, action}; }
inline OnDeletePolicy source_side(DeleteAction action) { return {DeleteSide::Source, action}; }

// A type whose table is its name.
inline TypeDescriptor type(std::string module, std::string name, std::vector<PropertyDescriptor> props = {}) {
    // The name is copied here and moved in the next statement, as both name and table need it.
    TypeDescriptor t{.name = name, .module = std::move(module)};
    t.table = std::move(name);
    t.properties = std::move(props);
    return t;
}

// Both flags are set: it is abstract, so it is no table of its own, and materialized as well. A
// type with only abstract_ set is a different case.
inline TypeDescriptor interface_type(std::string module, std::string name, std::vector<PropertyDescriptor> props = {}) {
    TypeDescriptor t = type(std::move(module), std::move(name), std::move(props));
    t.abstract_ = true;
    t.materialized = true;
    return t;
}

// The result is unwrapped without a check, so the lists must form a schema that make accepts.
inline SchemaDescriptor schema_of(SchemaLists lists) { return SchemaDescriptor::make(std::move(lists)).value(); }

inline SchemaDescriptor schema_of(std::vector<TypeDescriptor> types) {
    SchemaLists lists;
    lists.types = std::move(types);
    return schema_of(std::move(lists));
}

}  // namespace zorva::testing::build
