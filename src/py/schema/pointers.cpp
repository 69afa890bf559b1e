// PropertyDescriptor, ComputedDescriptor, RewriteEntry, TriggerDescriptor and
// SignalEntry: the pointers of an object type and the rules attached to writes.
#include "py/schema/classes.hpp"
#include "py/schema/common.hpp"

#include <string_view>
#include <utility>

namespace zorva::py::schema_classes {
namespace {

// ---- PropertyDescriptor -------------------------------------------------------

const Signature kPropertyNew{
    "PropertyDescriptor(name, pg_type, nullable, *, default_sql=None, default_vexl=None, description=None, "
    "check_constraints=None, is_exclusive=False, is_pk=False, is_readonly=False, rewrites=None, "
    "tuple_members=None, column_type=None)"};

// Binds thirteen arguments by position, so the signature text, the converters and the bound names
// must be edited together. The risky stretches are those of equal type: default_sql, default_vexl
// and description are all opt(text), and is_exclusive, is_pk and is_readonly are all boolean, so a
// swap inside either group compiles and silently fills the wrong field.
rec::PropertyDescriptor make_property(const CallArgs& call) {
    // name, pg_type and nullable have no default, so a caller has to state the nullability
    // outright; everything after the star must be passed by keyword. Rewrites and tuple members
    // arrive as sequences of already built RewriteEntry and TupleMember objects, not as raw tuples
    // or dicts.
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

// make_property stores these texts as given: pg_type, default_sql and the check constraints are
// not parsed when the object is built. The quoted form matters for enums and scalars of the
// schema, since the quotes belong to the value: the argument for Mood is the whole text
// "public"."Mood", with both pairs of double quotes.
constexpr std::string_view kPropertyDoc =
    "A property, stored as the column `name` of its type's table. `pg_type` is a PostgreSQL\n"
    "type (`text`, `int8`, `numeric(10,2)`, `text[]`); a value of an enum or a scalar of the\n"
    "schema is its quoted reference `\"module\".\"Name\"` (`\"public\".\"Mood\"` in the module\n"
    "default), of a named tuple `__nt__:module::Name`. `nullable` False makes the column NOT\n"
    "NULL, `is_pk` puts it in the primary key and `is_exclusive` makes its values unique among\n"
    "the type's objects; `default_sql` is written as the column's DEFAULT, `default_vexl` is a\n"
    "Vexl default, and `check_constraints` are SQL conditions over the row.";

// ---- ComputedDescriptor -------------------------------------------------------

const Signature kComputedNew{
    "ComputedDescriptor(name, expression, *, return_type=None, link_target=None, link_multi=False)"};

// Covers both kinds of computed pointer with one record. A count would be given return_type int8
// and no link_target; a backlink yielding orders would be given link_target default::Order with
// link_multi True. The function doesn't require either form, and link_multi stays False unless it
// is passed.
rec::ComputedDescriptor make_computed(const CallArgs& call) {
    // return_type and link_target are neighbours of the same type, opt(text), so their order here
    // must match kComputedNew exactly; a swap would compile and record a column type as an object
    // type.
    auto [name, expression, return_type, link_target, link_multi] =
        kComputedNew.bind(call, text, text, opt(text), opt(text), boolean);
    // The two optional texts are moved without or_empty, so None stays an absent value in the
    // record and the attributes report it as None.
    return rec::ComputedDescriptor{
        .name = std::move(name),
        .expression = std::move(expression),
        .return_type = std::move(return_type),
        .link_target = std::move(link_target),
        .link_multi = link_multi,
    };
}

using Computed = rec::ComputedDescriptor;

// The expression is kept as text and isn't compiled by the constructor, so building a
// ComputedDescriptor says nothing about whether its Vexl is valid.
constexpr std::string_view kComputedDoc =
    "A pointer computed by the Vexl `expression` for each object of its type\n"
    "(`count(.<customer[is Order])`), compiled into every query that reads it. `return_type`, a\n"
    "PostgreSQL type (`int8`, or `text[]` for several values), lets validate_schema_types check\n"
    "the expression; `link_target` and `link_multi` record that it yields objects.";

// ---- RewriteEntry, TriggerDescriptor, SignalEntry -----------------------------
// `on` is the event set (1 insert, 2 update, 4 delete, summed), taken as any
// integer from 0 to 255 and stored without checking its bits.

const Signature kRewriteNew{"RewriteEntry(on, handler)"};
// The sum works as a bit set: 1 applies the rule on inserts, 2 on updates, and 3, which is 1 + 2,
// on both. With 3 the handler also runs for inserts, where there is no earlier row for __old__ to
// stand for.
constexpr std::string_view kRewriteDoc =
    "A rewrite rule of a property or a single link: on the writes that `on` names (1 insert,\n"
    "2 update, summed), the Vexl expression `handler` gives the pointer's new value. `__new__`\n"
    "is the row being written and, on an update, `__old__` the row as it was.";

// The entry stands alone and names no pointer. It takes effect through the rewrites argument of
// make_property or make_link, which accept sequences of this class.
rec::RewriteEntry make_rewrite(const CallArgs& call) {
    auto [on, handler] = kRewriteNew.bind(call, u8, text);
    return rec::RewriteEntry{.on = on, .handler = std::move(handler)};
}

// All three parameters are positional and without defaults, so a trigger can't be built with its
// events or timing left implicit.
const Signature kTriggerNew{"TriggerDescriptor(on, timing, handler)"};
// The two conditions on the row names combine over the whole event set, not per firing. With on 2
// both names are available; with 5, which is 1 + 4, neither is, because deletes rule out __new__
// and inserts rule out __old__. A handler that needs one of them for a mixed set has to be split
// into separate triggers.
constexpr std::string_view kTriggerDoc =
    "A trigger of its type's table: on the writes that `on` names (1 insert, 2 update,\n"
    "4 delete, summed) the database runs the Vexl statement `handler`, \"Before\", \"After\" or\n"
    "\"InsteadOf\" the write as `timing` says. `__new__` is the row written (unless deletes\n"
    "fire it) and `__old__` the row before (unless inserts fire it).";

// timing is carried as text, unlike the side and action of a deletion policy, which make_policy
// turns into enum values. The attribute therefore gives back exactly the spelling that was passed.
rec::TriggerDescriptor make_trigger(const CallArgs& call) {
    auto [on, timing, handler] = kTriggerNew.bind(call, u8, text, text);
    return rec::TriggerDescriptor{.on = on, .timing = std::move(timing), .handler = std::move(handler)};
}

const Signature kSignalNew{"SignalEntry(on)"};
// As an example of the sum, 6 is 2 + 4 and publishes updates and deletes but not inserts.
constexpr std::string_view kSignalDoc =
    "Publishes the writes that `on` names (1 insert, 2 update, 4 delete, summed) to its type's\n"
    "objects in the internal signal outbox, `_zorva.\"SignalOutbox\"`, announced on the channel\n"
    "zorva_signal_queue for a worker outside this module.";

// bind yields a tuple-like result even for one converter, hence the brackets around the single
// name; a plain auto would hold the whole result instead of the number.
rec::SignalEntry make_signal(const CallArgs& call) {
    auto [on] = kSignalNew.bind(call, u8);
    return rec::SignalEntry{.on = on};
}

}  // namespace

// Getters return copies of the fields, since a lambda's deduced return type drops references. For
// check_constraints this means the stored list is not what Python receives, so changing the
// received value leaves the record as it was.
ClassSpec property_descriptor_spec() {
    using C = PropertyDescriptorClass;
    // check_constraints went through or_empty in make_property, so this attribute is an empty list
    // when none were given, whereas default_sql, description and column_type stay optional and
    // read as None. column_type is reported apart from pg_type and doesn't replace it in the
    // record.
    return ClassSpec{
        .constructor = &kPropertyNew,
        .doc = kPropertyDoc,
        .new_function = constructor<C, &make_property>(),
        // default_vexl, rewrites and tuple_members reach the record (and the
        // schema's JSON form) but have no attribute.
        .attributes =
            {
                attribute<C, [](const Property& p) { return p.name; }>("name",
                    "The property's name, also its column's."),
                attribute<C, [](const Property& p) { return p.pg_type; }>("pg_type",
                    "The PostgreSQL type of its values, as declared."),
                attribute<C, [](const Property& p) { return p.nullable; }>("nullable",
                    "Whether it may be empty; if not, its column is NOT NULL."),
                attribute<C, [](const Property& p) { return p.default_sql; }>("default_sql",
                    "The SQL expression written as the column's DEFAULT, or None."),
                attribute<C, [](const Property& p) { return p.description; }>("description",
                    "Free documentation text, or None."),
                attribute<C, [](const Property& p) { return p.check_constraints; }>("check_constraints",
                    "SQL conditions over the row, each a CHECK constraint of the table."),
                attribute<C, [](const Property& p) { return p.is_exclusive; }>("is_exclusive",
                    "Whether its values are unique among the type's objects."),
                attribute<C, [](const Property& p) { return p.is_pk; }>("is_pk",
                    "Whether its column belongs to the table's primary key."),
                attribute<C, [](const Property& p) { return p.is_readonly; }>("is_readonly",
                    "Whether only an insert may give it a value, never an update."),
                attribute<C, [](const Property& p) { return p.column_type; }>("column_type",
                    "The SQL type of the column in place of pg_type, or None."),
            },
        .methods = {},
    };
}

// Every argument of the constructor has an attribute here, so a computed pointer can be rebuilt
// from what its attributes return, which isn't so for properties and links.
ClassSpec computed_descriptor_spec() {
    using C = ComputedDescriptorClass;
    // The spec holds the address of kComputedNew, the object that make_computed binds with, so
    // changing the signature text changes what is advertised and what is accepted at once.
    return ClassSpec{
        .constructor = &kComputedNew,
        .doc = kComputedDoc,
        .new_function = constructor<C, &make_computed>(),
        .attributes =
            {
                attribute<C, [](const Computed& c) { return c.name; }>("name",
                    "The pointer's name."),
                attribute<C, [](const Computed& c) { return c.expression; }>("expression",
                    "The Vexl expression that computes it."),
                attribute<C, [](const Computed& c) { return c.return_type; }>("return_type",
                    "Its declared PostgreSQL type (`[]` for several values), or None."),
                attribute<C, [](const Computed& c) { return c.link_target; }>("link_target",
                    "The object type it yields, as declared, or None."),
                attribute<C, [](const Computed& c) { return c.link_multi; }>("link_multi",
                    "Whether it yields several objects rather than one at most."),
            },
        .methods = {},
    };
}

// The on attribute returns the summed number as stored, so a caller tests it by bits: 3 & 2 is not
// zero, meaning the rule applies to updates.
ClassSpec rewrite_entry_spec() {
    using C = RewriteEntryClass;
    return ClassSpec{
        .constructor = &kRewriteNew,
        .doc = kRewriteDoc,
        .new_function = constructor<C, &make_rewrite>(),
        .attributes =
            {
                attribute<C, [](const rec::RewriteEntry& r) { return r.on; }>("on",
                    "The writes that apply the rule: 1 insert, 2 update, summed."),
                attribute<C, [](const rec::RewriteEntry& r) { return r.handler; }>("handler",
                    "The Vexl expression that gives the new value."),
            },
        .methods = {},
    };
}

// The three getters mirror the three constructor arguments with no conversion, so the values read
// back are those given, including the number in on.
ClassSpec trigger_descriptor_spec() {
    using C = TriggerDescriptorClass;
    return ClassSpec{
        .constructor = &kTriggerNew,
        .doc = kTriggerDoc,
        .new_function = constructor<C, &make_trigger>(),
        .attributes =
            {
                attribute<C, [](const rec::TriggerDescriptor& t) { return t.on; }>("on",
                    "The writes that fire it: 1 insert, 2 update, 4 delete, summed."),
                attribute<C, [](const rec::TriggerDescriptor& t) { return t.timing; }>("timing",
                    "\"Before\", \"After\" or \"InsteadOf\"."),
                attribute<C, [](const rec::TriggerDescriptor& t) { return t.handler; }>("handler",
                    "The Vexl statement it runs."),
            },
        .methods = {},
    };
}

// With a single field, the attribute list holds one entry. A field added to the record needs a new
// parameter in kSignalNew, a converter and a bound name in make_signal, and a getter here.
ClassSpec signal_entry_spec() {
    using C = SignalEntryClass;
    return ClassSpec{
        .constructor = &kSignalNew,
        .doc = kSignalDoc,
        .new_function = constructor<C, &make_signal>(),
        .attributes = {attribute<C, [](const rec::SignalEntry& s) { return s.on; }>("on",
                    "The writes it publishes: 1 insert, 2 update, 4 delete, summed.")},
        .methods = {},
    };
}

}  // namespace zorva::py::schema_classes
