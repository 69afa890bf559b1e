// TypeDescriptor: one object type, assembled from the other descriptor classes.
#include "py/schema/classes.hpp"
#include "py/schema/common.hpp"

#include <utility>

namespace zorva::py::schema_classes {
namespace {

const Signature kTypeNew{
    "TypeDescriptor(name, module, table, properties, links, multilinks, computed, *, abstract_=False, "
    "materialized=True, junction=False, description=None, parents=None, interfaces=None, bases=None, "
    "exclusive_constraints=None, expression_constraints=None, indexes=None, partition=None, vector_indexes=None, "
    "search_indexes=None, triggers=None, signals=None)"};

rec::TypeDescriptor make_type(const CallArgs& call) {
    auto [name, module, table, properties, links, multilinks, computed, abstract_, materialized, junction,
          description, parents, interfaces, bases, exclusive_constraints, expression_constraints, indexes, partition,
          vector_indexes, search_indexes, triggers, signals] =
        kTypeNew.bind(call, text, text, text, seq(value_of<PropertyDescriptorClass>),
                      seq(value_of<LinkDescriptorClass>), seq(value_of<MultiLinkDescriptorClass>),
                      seq(value_of<ComputedDescriptorClass>), boolean, boolean, boolean, opt(text), opt(seq(text)),
                      opt(seq(text)), opt(seq(text)), opt(seq(value_of<ExclusiveConstraintClass>)),
                      opt(seq(value_of<ExpressionConstraintClass>)), opt(seq(value_of<IndexDescriptorClass>)),
                      opt(value_of<PartitionDescriptorClass>), opt(seq(value_of<VectorIndexDescriptorClass>)),
                      opt(seq(value_of<SearchIndexDescriptorClass>)), opt(seq(value_of<TriggerDescriptorClass>)),
                      opt(seq(value_of<SignalEntryClass>)));

    // All exclusive constraints come before all expression constraints,
    // whatever order the keywords were written in.
    std::vector<rec::TypeConstraint> constraints = or_empty(std::move(exclusive_constraints));
    for (auto& c : or_empty(std::move(expression_constraints))) constraints.push_back(std::move(c));

    return rec::TypeDescriptor{
        .name = std::move(name),
        .module = std::move(module),
        .table = std::move(table),
        .abstract_ = abstract_,
        .materialized = materialized,
        .description = std::move(description),
        .parents = or_empty(std::move(parents)),
        .interfaces = or_empty(std::move(interfaces)),
        .bases = or_empty(std::move(bases)),
        .properties = std::move(properties),
        .links = std::move(links),
        .multilinks = std::move(multilinks),
        .computed = std::move(computed),
        .constraints = std::move(constraints),
        .indexes = or_empty(std::move(indexes)),
        .partition = std::move(partition),
        .vector_indexes = or_empty(std::move(vector_indexes)),
        .search_indexes = or_empty(std::move(search_indexes)),
        .triggers = or_empty(std::move(triggers)),
        .junction = junction,
        .signals = or_empty(std::move(signals)),
    };
}

using Type = rec::TypeDescriptor;

Ref partition_of(const Type& t) {
    if (!t.partition) return Ref::borrow(Py_None);
    return Class<PartitionDescriptorClass>::wrap(*t.partition);
}

}  // namespace

ClassSpec type_descriptor_spec() {
    using C = TypeDescriptorClass;
    return ClassSpec{
        .constructor = &kTypeNew,
        .doc = {},
        .new_function = constructor<C, &make_type>(),
        // No attribute for properties, links, computed, constraints, indexes,
        // triggers or signals.
        .attributes =
            {
                attribute<C, [](const Type& t) { return t.name; }>("name"),
                attribute<C, [](const Type& t) { return t.module; }>("module"),
                attribute<C, [](const Type& t) { return t.table; }>("table"),
                attribute<C, [](const Type& t) { return t.abstract_; }>("abstract_"),
                attribute<C, [](const Type& t) { return t.materialized; }>("materialized"),
                attribute<C, [](const Type& t) { return t.junction; }>("junction"),
                attribute<C, [](const Type& t) { return t.description; }>("description"),
                attribute<C, [](const Type& t) { return t.parents; }>("parents"),
                attribute<C, [](const Type& t) { return t.bases; }>("bases"),
                attribute<C, [](const Type& t) { return t.interfaces; }>("interfaces"),
                attribute<C, [](const Type& t) { return wrap_each<MultiLinkDescriptorClass>(t.multilinks); }>(
                    "multilinks"),
                attribute<C, &partition_of>("partition"),
                attribute<C, [](const Type& t) { return wrap_each<VectorIndexDescriptorClass>(t.vector_indexes); }>(
                    "vector_indexes"),
                attribute<C, [](const Type& t) { return wrap_each<SearchIndexDescriptorClass>(t.search_indexes); }>(
                    "search_indexes"),
            },
        .methods = {},
    };
}

}  // namespace zorva::py::schema_classes
