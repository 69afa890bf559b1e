#pragma once
// The schema classes of zorva._core: one Python class per schema record, from
// which the package's schema registry assembles a SchemaDescriptor. Each
// instance owns one record and never changes it; constructors copy the records
// of the instances they are given, and attribute reads build new Python values.
//
// Bindings elsewhere take a schema as an argument with
//   py::instance<py::schema_classes::SchemaDescriptorClass>
// and borrow `->schema` for the duration of the call.
#include "core/schema/descriptors.hpp"
#include "py/bind/bind.hpp"

#include <string>
#include <unordered_map>

namespace zorva::py::schema_classes {

namespace rec = zorva::schema;

// ---- properties, computed pointers, rewrites, triggers, signals (pointers.cpp)
struct PropertyDescriptorClass {
    using Value = rec::PropertyDescriptor;
    static constexpr const char* name = "PropertyDescriptor";
};
struct ComputedDescriptorClass {
    using Value = rec::ComputedDescriptor;
    static constexpr const char* name = "ComputedDescriptor";
};
struct RewriteEntryClass {
    using Value = rec::RewriteEntry;
    static constexpr const char* name = "RewriteEntry";
};
struct TriggerDescriptorClass {
    using Value = rec::TriggerDescriptor;
    static constexpr const char* name = "TriggerDescriptor";
};
struct SignalEntryClass {
    using Value = rec::SignalEntry;
    static constexpr const char* name = "SignalEntry";
};
ClassSpec property_descriptor_spec();
ClassSpec computed_descriptor_spec();
ClassSpec rewrite_entry_spec();
ClassSpec trigger_descriptor_spec();
ClassSpec signal_entry_spec();

// ---- links, multi-links, deletion policies (links.cpp)
struct LinkDescriptorClass {
    using Value = rec::LinkDescriptor;
    static constexpr const char* name = "LinkDescriptor";
};
struct MultiLinkDescriptorClass {
    using Value = rec::MultiLinkDescriptor;
    static constexpr const char* name = "MultiLinkDescriptor";
};
struct OnDeletePolicyClass {
    using Value = rec::OnDeletePolicy;
    static constexpr const char* name = "OnDeletePolicy";
};
ClassSpec link_descriptor_spec();
ClassSpec multi_link_descriptor_spec();
ClassSpec on_delete_policy_spec();

// ---- indexes, partitions, constraints, vector and search indexes (indexes.cpp)
struct IndexDescriptorClass {
    using Value = rec::IndexDescriptor;
    static constexpr const char* name = "IndexDescriptor";
};
struct PartitionDescriptorClass {
    using Value = rec::PartitionDescriptor;
    static constexpr const char* name = "PartitionDescriptor";
};
struct VectorIndexDescriptorClass {
    using Value = rec::VectorIndexDescriptor;
    static constexpr const char* name = "VectorIndexDescriptor";
};
struct SearchIndexDescriptorClass {
    using Value = rec::SearchIndexDescriptor;
    static constexpr const char* name = "SearchIndexDescriptor";
};
struct SearchPointerDescriptorClass {
    using Value = rec::SearchPointerDescriptor;
    static constexpr const char* name = "SearchPointerDescriptor";
};
// Both constraint classes hold a TypeConstraint; each builds only its own variant.
struct ExclusiveConstraintClass {
    using Value = rec::TypeConstraint;
    static constexpr const char* name = "ExclusiveConstraint";
};
struct ExpressionConstraintClass {
    using Value = rec::TypeConstraint;
    static constexpr const char* name = "ExpressionConstraint";
};
ClassSpec index_descriptor_spec();
ClassSpec partition_descriptor_spec();
ClassSpec vector_index_descriptor_spec();
ClassSpec search_pointer_descriptor_spec();
ClassSpec search_index_descriptor_spec();
ClassSpec exclusive_constraint_spec();
ClassSpec expression_constraint_spec();

// ---- scalars, enums, named tuples, tuple members (tuples.cpp)
struct ScalarDescriptorClass {
    using Value = rec::ScalarDescriptor;
    static constexpr const char* name = "ScalarDescriptor";
};
struct EnumDescriptorClass {
    using Value = rec::EnumDescriptor;
    static constexpr const char* name = "EnumDescriptor";
};
struct NamedTupleDescriptorClass {
    using Value = rec::NamedTupleDescriptor;
    static constexpr const char* name = "NamedTupleDescriptor";
};
struct TupleMemberClass {
    using Value = rec::TupleMemberDescriptor;
    static constexpr const char* name = "TupleMember";
};
ClassSpec scalar_descriptor_spec();
ClassSpec enum_descriptor_spec();
ClassSpec named_tuple_descriptor_spec();
ClassSpec tuple_member_spec();

// ---- globals, functions, aliases, channels (items.cpp)
struct GlobalDescriptorClass {
    using Value = rec::GlobalDescriptor;
    static constexpr const char* name = "GlobalDescriptor";
};
struct FunctionParamDescriptorClass {
    using Value = rec::FunctionParamDescriptor;
    static constexpr const char* name = "FunctionParamDescriptor";
};
struct FunctionDescriptorClass {
    using Value = rec::FunctionDescriptor;
    static constexpr const char* name = "FunctionDescriptor";
};
struct AliasDescriptorClass {
    using Value = rec::AliasDescriptor;
    static constexpr const char* name = "AliasDescriptor";
};
struct ChannelDescriptorClass {
    using Value = rec::ChannelDescriptor;
    static constexpr const char* name = "ChannelDescriptor";
};
ClassSpec global_descriptor_spec();
ClassSpec function_param_descriptor_spec();
ClassSpec function_descriptor_spec();
ClassSpec alias_descriptor_spec();
ClassSpec channel_descriptor_spec();

// ---- object types (type.cpp)
struct TypeDescriptorClass {
    using Value = rec::TypeDescriptor;
    static constexpr const char* name = "TypeDescriptor";
};
ClassSpec type_descriptor_spec();

// ---- the schema (schema.cpp)
// Cache tag ("schema.table") to the name of the type that owns the table.
using TypeNamesByTag = std::unordered_map<std::string, std::string>;

struct Schema {
    rec::SchemaDescriptor schema;
    // Built on the first type_name_for_tag call and kept for the instance's life.
    rec::Derived<TypeNamesByTag> type_names_by_tag;
};
struct SchemaDescriptorClass {
    using Value = Schema;
    static constexpr const char* name = "SchemaDescriptor";
};
ClassSpec schema_descriptor_spec();

}  // namespace zorva::py::schema_classes
