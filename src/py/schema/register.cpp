// Step 3 of the module's initialisation: the 26 schema classes, in the order
// their names appear in __all__.
#include "py/frame/registry.hpp"
#include "py/schema/classes.hpp"
#include "py/steps.hpp"

namespace zorva::py {

// The lambda returns nothing, so the int status comes wholly from guard_status. If a call inside
// throws, the lines after it don't run, and the classes already added are not removed here.
int register_schema_classes(PyObject* module) {
    using namespace schema_classes;
    return guard_status([&] {
        // Each line names a class twice, as the template argument and through its spec function,
        // and both must mean the same class, since the spec's constructor and getters are built
        // for that class.
        add_class<OnDeletePolicyClass>(module, on_delete_policy_spec());
        add_class<RewriteEntryClass>(module, rewrite_entry_spec());
        add_class<SignalEntryClass>(module, signal_entry_spec());
        add_class<TupleMemberClass>(module, tuple_member_spec());
        // The classes accepted as list elements, OnDeletePolicy, RewriteEntry and TupleMember, are
        // added above the property and link classes whose constructors take them; keep that order
        // when inserting a line.
        add_class<PropertyDescriptorClass>(module, property_descriptor_spec());
        add_class<LinkDescriptorClass>(module, link_descriptor_spec());
        add_class<MultiLinkDescriptorClass>(module, multi_link_descriptor_spec());
        add_class<ComputedDescriptorClass>(module, computed_descriptor_spec());
        add_class<IndexDescriptorClass>(module, index_descriptor_spec());
        add_class<PartitionDescriptorClass>(module, partition_descriptor_spec());
        add_class<VectorIndexDescriptorClass>(module, vector_index_descriptor_spec());
        add_class<SearchPointerDescriptorClass>(module, search_pointer_descriptor_spec());
        add_class<SearchIndexDescriptorClass>(module, search_index_descriptor_spec());
        add_class<TriggerDescriptorClass>(module, trigger_descriptor_spec());
        add_class<ExclusiveConstraintClass>(module, exclusive_constraint_spec());
        add_class<ExpressionConstraintClass>(module, expression_constraint_spec());
        add_class<TypeDescriptorClass>(module, type_descriptor_spec());
        add_class<ScalarDescriptorClass>(module, scalar_descriptor_spec());
        add_class<EnumDescriptorClass>(module, enum_descriptor_spec());
        add_class<NamedTupleDescriptorClass>(module, named_tuple_descriptor_spec());
        add_class<GlobalDescriptorClass>(module, global_descriptor_spec());
        add_class<AliasDescriptorClass>(module, alias_descriptor_spec());
        add_class<ChannelDescriptorClass>(module, channel_descriptor_spec());
        add_class<FunctionParamDescriptorClass>(module, function_param_descriptor_spec());
        add_class<FunctionDescriptorClass>(module, function_descriptor_spec());
        // A new class needs its line at the position its name has in __all__, not simply at the
        // end.
        add_class<SchemaDescriptorClass>(module, schema_descriptor_spec());
    });
}

}  // namespace zorva::py
