#pragma once
// The composite PostgreSQL types that a schema's tuples need, their names, attributes and
// dependency order, and the column type of every property. The names, attribute texts,
// signatures and order reach the database, so they are a format.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::schema {

struct TupleAttribute {
    std::string name;     // the member's name, or its 0-based position in decimal
    std::string pg_type;  // member_ddl_type of the member
    friend bool operator==(const TupleAttribute&, const TupleAttribute&) = default;
};

// One composite type: "{name}_t" of a named tuple, or "t_" and 16 hex digits of an anonymous
// tuple shape, in the schema of `module`.
struct TupleType {
    std::string module;
    std::string name;
    std::vector<TupleAttribute> attributes;
    std::string signature;
    std::optional<std::string> named_tuple;  // "module::name" of a named tuple; absent for a shape
    friend bool operator==(const TupleType&, const TupleType&) = default;
};

// Column type of a property in table DDL: its composite type when it holds a tuple, else its
// `column_type` when present, else its `pg_type` unchanged. `module` owns the property's type.
std::string column_ddl_type(const PropertyDescriptor& property, std::string_view module);

namespace tuple_type {

// A named-tuple reference "__nt__:[module::]name[[]]", read apart.
struct NamedTupleRef {
    std::string module;  // "default" when the reference names none
    std::string name;
    bool is_array = false;
    friend bool operator==(const NamedTupleRef&, const NamedTupleRef&) = default;
};

inline constexpr std::string_view kNamedTuplePrefix = "__nt__:";

// The reference in `pg_type` when it has the named-tuple reference form.
std::optional<NamedTupleRef> parse_named_tuple_ref(std::string_view pg_type);

// pg_schema(module) "." and the double-quoted name.
std::string type_ref(std::string_view module, std::string_view name);

// "tuple<" members joined by ", " ">": "name: type" for a named member, "type" otherwise.
std::string signature(const std::vector<TupleMemberDescriptor>& members);

std::string member_signature_type(const TupleMemberKind& kind);

// "t_" and the first 16 hex digits of the SHA-256 of the signature.
std::string structural_name(const std::vector<TupleMemberDescriptor>& members);

// SQL type of one member of a tuple owned by `module`.
std::string member_ddl_type(const TupleMemberKind& kind, std::string_view module);

// The composite type of a member (named or nested anonymous tuple), nothing otherwise.
std::optional<std::string> member_type_ref(const TupleMemberKind& kind, std::string_view module);

std::vector<TupleAttribute> attributes(const std::vector<TupleMemberDescriptor>& members,
                                       std::string_view module);

// The composite column type of a tuple-valued property ("[]" appended for an array), or
// nothing for any other property.
std::optional<std::string> property_column_type(const PropertyDescriptor& property, std::string_view module);

// Every composite type the schema needs, each after the types its attributes use: named tuples
// first, in list order, then the distinct anonymous shapes of the types' properties. Fails when
// a named tuple contains itself.
std::expected<std::vector<TupleType>, error::VexlError> collect(const SchemaDescriptor& schema);

}  // namespace tuple_type
}  // namespace zorva::schema
