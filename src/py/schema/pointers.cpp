// PropertyDescriptor, ComputedDescriptor, RewriteEntry, TriggerDescriptor and
// SignalEntry: the pointers of an object type and the rules attached to writes.
#include "py/schema/classes.hpp"
#include "py/schema/common.hpp"

#include <utility>

namespace zorva::py::schema_classes {
namespace {

// ---- PropertyDescriptor -------------------------------------------------------

const Signature kPropertyNew{
    "PropertyDescriptor(name, pg_type, nullable, *, default_sql=None, default_vexl=None, description=None, "
    "check_constraints=None, is_exclusive=False, is_pk=False, is_readonly=False, rewrites=None, "
    "tuple_members=None, column_type=None)"};

rec::PropertyDescriptor make_property(const CallArgs& call) {
    auto [name, pg_type, nullable, default_sql, default_vexl, description, check_constraints, is_exclusive, is_pk,
          is_readonly, rewrites, tuple_members, column_type] =
        kPropertyNew.bind(call, text, text, boolean, opt(text), opt(text), opt(text), opt(seq(text)), boolean,
                          boolean, boolean, opt(seq(value_of<RewriteEntryClass>)),
                          opt(seq(value_of<TupleMemberClass>)), opt(text));
    // How deep the members may nest under a property is checked when the
    // schema is assembled, as for a property built in C++.
    return rec::PropertyDescriptor{
        .name = std::move(name),
        .pg_type = std::move(pg_type),
        .nullable = nullable,
        .default_sql = std::move(default_sql),
        .default_vexl = std::move(default_vexl),
        .description = std::move(description),
        .check_constraints = or_empty(std::move(check_constraints)),
        .is_exclusive = is_exclusive,
        .is_pk = is_pk,
        .is_readonly = is_readonly,
        .rewrites = or_empty(std::move(rewrites)),
        // None leaves the members absent; an empty sequence is a present, empty list.
        .tuple_members = std::move(tuple_members),
        .column_type = std::move(column_type),
    };
}

using Property = rec::PropertyDescriptor;

// ---- ComputedDescriptor -------------------------------------------------------

const Signature kComputedNew{
    "ComputedDescriptor(name, expression, *, return_type=None, link_target=None, link_multi=False)"};

rec::ComputedDescriptor make_computed(const CallArgs& call) {
    auto [name, expression, return_type, link_target, link_multi] =
        kComputedNew.bind(call, text, text, opt(text), opt(text), boolean);
    return rec::ComputedDescriptor{
        .name = std::move(name),
        .expression = std::move(expression),
        .return_type = std::move(return_type),
        .link_target = std::move(link_target),
        .link_multi = link_multi,
    };
}

using Computed = rec::ComputedDescriptor;

// ---- RewriteEntry, TriggerDescriptor, SignalEntry -----------------------------
// `on` is the event set (1 insert, 2 update, 4 delete, summed), taken as any
// integer from 0 to 255 and stored without checking its bits.

const Signature kRewriteNew{"RewriteEntry(on, handler)"};

rec::RewriteEntry make_rewrite(const CallArgs& call) {
    auto [on, handler] = kRewriteNew.bind(call, u8, text);
    return rec::RewriteEntry{.on = on, .handler = std::move(handler)};
}

const Signature kTriggerNew{"TriggerDescriptor(on, timing, handler)"};

rec::TriggerDescriptor make_trigger(const CallArgs& call) {
    auto [on, timing, handler] = kTriggerNew.bind(call, u8, text, text);
    return rec::TriggerDescriptor{.on = on, .timing = std::move(timing), .handler = std::move(handler)};
}

const Signature kSignalNew{"SignalEntry(on)"};

rec::SignalEntry make_signal(const CallArgs& call) {
    auto [on] = kSignalNew.bind(call, u8);
    return rec::SignalEntry{.on = on};
}

}  // namespace

ClassSpec property_descriptor_spec() {
    using C = PropertyDescriptorClass;
    return ClassSpec{
        .constructor = &kPropertyNew,
        .doc = {},
        .new_function = constructor<C, &make_property>(),
        // default_vexl, rewrites and tuple_members reach the record (and the
        // schema's JSON form) but have no attribute.
        .attributes =
            {
                attribute<C, [](const Property& p) { return p.name; }>("name"),
                attribute<C, [](const Property& p) { return p.pg_type; }>("pg_type"),
                attribute<C, [](const Property& p) { return p.nullable; }>("nullable"),
                attribute<C, [](const Property& p) { return p.default_sql; }>("default_sql"),
                attribute<C, [](const Property& p) { return p.description; }>("description"),
                attribute<C, [](const Property& p) { return p.check_constraints; }>("check_constraints"),
                attribute<C, [](const Property& p) { return p.is_exclusive; }>("is_exclusive"),
                attribute<C, [](const Property& p) { return p.is_pk; }>("is_pk"),
                attribute<C, [](const Property& p) { return p.is_readonly; }>("is_readonly"),
                attribute<C, [](const Property& p) { return p.column_type; }>("column_type"),
            },
        .methods = {},
    };
}

ClassSpec computed_descriptor_spec() {
    using C = ComputedDescriptorClass;
    return ClassSpec{
        .constructor = &kComputedNew,
        .doc = {},
        .new_function = constructor<C, &make_computed>(),
        .attributes =
            {
                attribute<C, [](const Computed& c) { return c.name; }>("name"),
                attribute<C, [](const Computed& c) { return c.expression; }>("expression"),
                attribute<C, [](const Computed& c) { return c.return_type; }>("return_type"),
                attribute<C, [](const Computed& c) { return c.link_target; }>("link_target"),
                attribute<C, [](const Computed& c) { return c.link_multi; }>("link_multi"),
            },
        .methods = {},
    };
}

ClassSpec rewrite_entry_spec() {
    using C = RewriteEntryClass;
    return ClassSpec{
        .constructor = &kRewriteNew,
        .doc = {},
        .new_function = constructor<C, &make_rewrite>(),
        .attributes =
            {
                attribute<C, [](const rec::RewriteEntry& r) { return r.on; }>("on"),
                attribute<C, [](const rec::RewriteEntry& r) { return r.handler; }>("handler"),
            },
        .methods = {},
    };
}

ClassSpec trigger_descriptor_spec() {
    using C = TriggerDescriptorClass;
    return ClassSpec{
        .constructor = &kTriggerNew,
        .doc = {},
        .new_function = constructor<C, &make_trigger>(),
        .attributes =
            {
                attribute<C, [](const rec::TriggerDescriptor& t) { return t.on; }>("on"),
                attribute<C, [](const rec::TriggerDescriptor& t) { return t.timing; }>("timing"),
                attribute<C, [](const rec::TriggerDescriptor& t) { return t.handler; }>("handler"),
            },
        .methods = {},
    };
}

ClassSpec signal_entry_spec() {
    using C = SignalEntryClass;
    return ClassSpec{
        .constructor = &kSignalNew,
        .doc = {},
        .new_function = constructor<C, &make_signal>(),
        .attributes = {attribute<C, [](const rec::SignalEntry& s) { return s.on; }>("on")},
        .methods = {},
    };
}

}  // namespace zorva::py::schema_classes
