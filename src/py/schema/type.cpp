// TypeDescriptor: one object type, assembled from the other descriptor classes.
#include "py/schema/classes.hpp"
#include "py/schema/common.hpp"

#include <string_view>
#include <utility>

namespace zorva::py::schema_classes {
namespace {

// Gathers the finished property, link, index, constraint and other descriptors of one object type
// into a single record, and makes part of that record readable from Python. Control runs one way:
// the signature binds the call, make_type converts and merges the arguments, and the getters
// listed in type_descriptor_spec later read the stored record. Nested descriptors that can be read
// are wrapped as new Python objects on each access, so nothing handed out is a live view of the
// type.
const Signature kTypeNew{
    "TypeDescriptor(name, module, table, properties, links, multilinks, computed, *, abstract_=False, "
    "materialized=True, junction=False, description=None, parents=None, interfaces=None, bases=None, "
    "exclusive_constraints=None, expression_constraints=None, indexes=None, partition=None, vector_indexes=None, "
    "search_indexes=None, triggers=None, signals=None)"};

// The defaults matter when reading the two flags together: materialized is True unless given, so
// abstract_=True alone declares an interface read through a view. A type that is abstract without
// a view has to pass materialized=False as well.
constexpr std::string_view kTypeDoc =
    "An object type `module::name`, kept in the table `table` (unquoted) of its module's\n"
    "PostgreSQL schema (public for the module default): its `properties`, `links`, `multilinks`\n"
    "and `computed` pointers, and its table's constraints, indexes, partitioning, vector and\n"
    "search indexes, triggers and signals. `interfaces` names, as `module::Name`, the interfaces\n"
    "it implements, `bases` the concrete types it extends (a query over a base reads its\n"
    "subtypes' rows too) and `parents` further types it is. A type declares again the properties,\n"
    "links and multi-links of the interfaces it implements: its table holds only what it declares.\n"
    "`abstract_` gives the type no table: with `materialized`, an interface read through a view\n"
    "of its implementors' tables; without, a type whose queries read its implementors' tables.\n"
    "`junction` makes it the link properties of the multi-links that name it in `through`.";

// Names, converters and signature must agree in order across 22 parameters. The compiler catches
// many slips, but not those within a run of equal converters: abstract_, materialized and junction
// are all booleans, and parents, interfaces and bases are all optional lists of text. Check these
// by eye after any change. The first seven parameters are required, so even a type without links
// has to pass an empty sequence.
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
    // Both kinds end up in one list. With two exclusive constraints and one expression constraint,
    // the exclusive ones take positions 0 and 1 and the expression one position 2. The loop
    // variable is a non-const reference so that each constraint can be moved out of the temporary
    // list, which lives until the loop ends.
    for (auto& c : or_empty(std::move(expression_constraints))) constraints.push_back(std::move(c));

    // Omitted lists are stored as empty ones, while description and partition stay optional, so
    // "no partitioning" remains distinct from a partition descriptor. The names in parents,
    // interfaces and bases are stored as given: nothing here checks that such types exist, which
    // would need the whole schema and not one type.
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

// A missing partition becomes None. Otherwise the descriptor is copied into a new Python object: t
// is const, so its partition cannot be moved out, and the type keeps its own.
Ref partition_of(const Type& t) {
    if (!t.partition) return Ref::borrow(Py_None);
    return Class<PartitionDescriptorClass>::wrap(*t.partition);
}

}  // namespace

// Plain values such as name or bases are returned as copies, while multi-links, vector indexes and
// search indexes go through wrap_each to become descriptor objects. Each read builds them again,
// so `t.multilinks[0] is t.multilinks[0]` is False in Python. Code that reads such a list
// repeatedly should keep the result.
ClassSpec type_descriptor_spec() {
    using C = TypeDescriptorClass;
    // An attribute's name here is independent of the constructor's parameter names, so renaming a
    // parameter in kTypeNew does not rename what Python reads. Keep the two in step by hand.
    return ClassSpec{
        .constructor = &kTypeNew,
        .doc = kTypeDoc,
        .new_function = constructor<C, &make_type>(),
        // No attribute for properties, links, computed, constraints, indexes,
        // triggers or signals.
        .attributes =
            {
                attribute<C, [](const Type& t) { return t.name; }>("name",
                    "The type's name within its module."),
                attribute<C, [](const Type& t) { return t.module; }>("module",
                    "The type's module."),
                attribute<C, [](const Type& t) { return t.table; }>("table",
                    "The unquoted name of its table (or an interface's view)."),
                attribute<C, [](const Type& t) { return t.abstract_; }>("abstract_",
                    "Whether the type has no table of its own."),
                attribute<C, [](const Type& t) { return t.materialized; }>("materialized",
                    "Whether an abstract type is an interface read through a view."),
                attribute<C, [](const Type& t) { return t.junction; }>("junction",
                    "Whether the type is the link properties of the multi-links through it."),
                attribute<C, [](const Type& t) { return t.description; }>("description",
                    "Free documentation text, or None."),
                attribute<C, [](const Type& t) { return t.parents; }>("parents",
                    "Further types it is, as `module::Name`."),
                attribute<C, [](const Type& t) { return t.bases; }>("bases",
                    "The concrete types it extends, as `module::Name`."),
                attribute<C, [](const Type& t) { return t.interfaces; }>("interfaces",
                    "The interfaces it implements, as `module::Name`."),
                attribute<C, [](const Type& t) { return wrap_each<MultiLinkDescriptorClass>(t.multilinks); }>(
                    "multilinks", "Its multi-links, as new MultiLinkDescriptor objects."),
                attribute<C, &partition_of>("partition",
                    "Its partitioning, as a new PartitionDescriptor, or None."),
                attribute<C, [](const Type& t) { return wrap_each<VectorIndexDescriptorClass>(t.vector_indexes); }>(
                    "vector_indexes", "Its vector indexes, as new VectorIndexDescriptor objects."),
                attribute<C, [](const Type& t) { return wrap_each<SearchIndexDescriptorClass>(t.search_indexes); }>(
                    "search_indexes", "Its search indexes, as new SearchIndexDescriptor objects."),
            },
        .methods = {},
    };
}

}  // namespace zorva::py::schema_classes
