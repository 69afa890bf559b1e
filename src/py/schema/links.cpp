// LinkDescriptor, MultiLinkDescriptor and OnDeletePolicy.
#include "common/text/quote.hpp"
#include "py/schema/classes.hpp"
#include "py/schema/common.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace zorva::py::schema_classes {
namespace {

using rec::DeleteAction;
using rec::DeleteSide;

// ---- OnDeletePolicy -----------------------------------------------------------

const Signature kPolicyNew{"OnDeletePolicy(side, action)"};
constexpr std::string_view kPolicyDoc =
    "A deletion policy of a link. `side` \"Target\" acts when a linked object is deleted,\n"
    "\"Source\" when the link's owner is; `action` is \"Allow\", \"Restrict\", \"DeferredRestrict\",\n"
    "\"DeleteSource\", \"DeleteTarget\" or \"DeleteTargetIfOrphan\". Without a policy, deleting a\n"
    "linked target is refused and deleting an owner leaves its targets.";

// The table both defines which sides exist for the constructor and drives the search in
// variant_named. A side added to the enum stays refused by make_policy until it is listed here,
// and the message there spells the two choices by hand, so it has to change along with this list.
constexpr std::array kSides{DeleteSide::Target, DeleteSide::Source};
// The array's length is deduced and passed on as N, so adding an action here needs no other edit
// for the lookup. The names are also listed by hand in kPolicyDoc, which has to be kept in step.
constexpr std::array kActions{DeleteAction::Allow,        DeleteAction::Restrict,
                              DeleteAction::DeferredRestrict, DeleteAction::DeleteSource,
                              DeleteAction::DeleteTarget, DeleteAction::DeleteTargetIfOrphan};

// The variant whose name is exactly `spelling` (case-sensitive, untrimmed).
template <class E, std::size_t N>
std::optional<E> variant_named(const std::array<E, N>& variants, std::string_view spelling) {
    // Names come from rec::variant_name, the same function behind the side and action attributes,
    // so text read from a policy can be given back to the constructor. With kSides, "Source" fails
    // against "Target" and matches on the second turn, while "source" matches neither.
    for (E v : variants) {
        if (rec::variant_name(v) == spelling) return v;
    }
    // No match is an empty result and not an error, because the two callers word their errors
    // differently.
    return std::nullopt;
}

// Turns two texts into enum values, so a built policy holds listed variants and never a free
// spelling. The lookups run after bind has settled the shape and types of the call, which leaves
// only the spellings to refuse here.
rec::OnDeletePolicy make_policy(const CallArgs& call) {
    auto [side_text, action_text] = kPolicyNew.bind(call, text, text);
    // The side is checked first, so when both are wrong only the side is reported.
    const auto side = variant_named(kSides, side_text);
    // The dereference of side at the end relies on raise_value_error not returning; the same holds
    // for action. Replacing it with a call that returns would read an empty optional.
    if (!side) {
        raise_value_error(fmt::format("Unknown deletion side: {}; expected 'Target' or 'Source'",
                                      zorva::text::quoted(side_text)));
    }
    const auto action = variant_named(kActions, action_text);
    if (!action) raise_value_error(fmt::format("Unknown deletion action: {}", zorva::text::quoted(action_text)));
    return rec::OnDeletePolicy{.side = *side, .action = *action};
}

// ---- LinkDescriptor -----------------------------------------------------------

const Signature kLinkNew{
    "LinkDescriptor(name, target, nullable, *, through=None, default_vexl=None, description=None, "
    "is_exclusive=False, is_readonly=False, rewrites=None, on_delete=None)"};

// Three lists have to agree position by position: the parameters written in kLinkNew, the
// converters given to bind, and the names in the structured binding. The compiler can't catch a
// swap between neighbours of one type: exchanging default_vexl and description, both opt(text),
// would still build and put each text in the other's field.
rec::LinkDescriptor make_link(const CallArgs& call) {
    // The seq converters take instances of the RewriteEntry and OnDeletePolicy classes, so those
    // values have already been through make_rewrite and make_policy when a link is built from
    // them.
    auto [name, target, nullable, through, default_vexl, description, is_exclusive, is_readonly, rewrites,
          on_delete] = kLinkNew.bind(call, text, text, boolean, opt(text), opt(text), opt(text), boolean, boolean,
                                     opt(seq(value_of<RewriteEntryClass>)), opt(seq(value_of<OnDeletePolicyClass>)));
    // Designated initializers must follow the order in which the record declares its fields, not
    // the order of the signature, which is why through comes last here although it is the first
    // keyword argument. or_empty folds an absent list into an empty one, so leaving out on_delete
    // and passing an empty sequence give the same record.
    return rec::LinkDescriptor{
        .name = std::move(name),
        .target = std::move(target),
        .nullable = nullable,
        .description = std::move(description),
        .default_vexl = std::move(default_vexl),
        .is_exclusive = is_exclusive,
        .is_readonly = is_readonly,
        .rewrites = or_empty(std::move(rewrites)),
        .on_delete = or_empty(std::move(on_delete)),
        .through = std::move(through),
    };
}

using Link = rec::LinkDescriptor;

// These are rules about how the link is stored and written; make_link itself only records the
// arguments and applies none of them. By the naming rule, a link called customer is stored in the
// column customer_id.
constexpr std::string_view kLinkDoc =
    "A single link to an object of `target` (`module::Name`), stored as the column `{name}_id`\n"
    "of the owner's table with a foreign key to the target's table or, with `through` naming a\n"
    "junction type, in a junction table whose further columns are that type's properties.\n"
    "`nullable` False makes the link required, `is_exclusive` lets no two objects link one\n"
    "target, `is_readonly` lets only an insert set it, and `on_delete` holds its deletion\n"
    "policies.";

// ---- MultiLinkDescriptor ------------------------------------------------------

const Signature kMultiLinkNew{
    "MultiLinkDescriptor(name, target, *, through=None, nullable=False, default_vexl=None, description=None, "
    "on_delete=None, is_exclusive=False)"};

// The signature differs from that of a single link: nullable is keyword-only here and defaults to
// False, and there is no is_readonly or rewrites. A call written for one class therefore does not
// carry over to the other, as a third positional argument is accepted only by LinkDescriptor.
rec::MultiLinkDescriptor make_multi_link(const CallArgs& call) {
    // on_delete comes before is_exclusive here, the reverse of the order in kLinkNew, so the
    // converter list can't be copied from make_link.
    auto [name, target, through, nullable, default_vexl, description, on_delete, is_exclusive] =
        kMultiLinkNew.bind(call, text, text, opt(text), boolean, opt(text), opt(text),
                           opt(seq(value_of<OnDeletePolicyClass>)), boolean);
    // The text and list locals are moved because each is used just once; none of them may be read
    // after this point. The booleans are plain copies.
    return rec::MultiLinkDescriptor{
        .name = std::move(name),
        .target = std::move(target),
        .through = std::move(through),
        .nullable = nullable,
        .description = std::move(description),
        .default_vexl = std::move(default_vexl),
        .on_delete = or_empty(std::move(on_delete)),
        .is_exclusive = is_exclusive,
    };
}

using MultiLink = rec::MultiLinkDescriptor;

// As an example of the naming rule, a multi-link items on an owner whose table is Order is kept in
// the junction table named Order.items, with the dot as part of that one name.
constexpr std::string_view kMultiLinkDoc =
    "A multi-link to objects of `target` (`module::Name`), kept in the junction table\n"
    "`{owner's table}.{name}` (columns source and target). `through` names a junction type whose\n"
    "properties are the link properties (`@quantity`), further columns of that table: one that is\n"
    "not nullable is NOT NULL there, so every link a query writes must give it a value. A\n"
    "`through` type that is not a junction type keeps the links in its own table instead.\n"
    "`is_exclusive` lets no two objects link one target; `on_delete` holds the deletion policies.";

}  // namespace

// Both getters map the stored enum value back to its name, the inverse of the lookup in
// make_policy, so Python sees text in both directions and the enum stays internal.
ClassSpec on_delete_policy_spec() {
    using C = OnDeletePolicyClass;
    // The spec points at the same Signature object that make_policy binds with, so the advertised
    // signature and the accepted arguments can't drift apart. Taking its address is sound because
    // it lives at namespace scope and outlasts the returned spec.
    return ClassSpec{
        .constructor = &kPolicyNew,
        .doc = kPolicyDoc,
        .new_function = constructor<C, &make_policy>(),
        .attributes =
            {
                attribute<C, [](const rec::OnDeletePolicy& p) { return rec::variant_name(p.side); }>("side",
                    "\"Target\" or \"Source\"."),
                attribute<C, [](const rec::OnDeletePolicy& p) { return rec::variant_name(p.action); }>("action",
                    "The action's name, such as \"DeleteSource\"."),
            },
        .methods = {},
    };
}

// Each getter is a lambda used as a template argument, so it must not capture anything. Its
// deduced return type drops references, so l.name is returned as a copy and not as a reference
// into the record.
ClassSpec link_descriptor_spec() {
    using C = LinkDescriptorClass;
    // An optional field such as through or description is returned as it is stored, so an argument
    // left out reads back as None and stays distinct from an empty text.
    return ClassSpec{
        .constructor = &kLinkNew,
        .doc = kLinkDoc,
        .new_function = constructor<C, &make_link>(),
        // default_vexl, rewrites and on_delete have no attribute; the schema's
        // JSON form carries them.
        .attributes =
            {
                attribute<C, [](const Link& l) { return l.name; }>("name",
                    "The link's name."),
                attribute<C, [](const Link& l) { return l.target; }>("target",
                    "The target type, as `module::Name`."),
                attribute<C, [](const Link& l) { return l.nullable; }>("nullable",
                    "Whether the link may be empty."),
                attribute<C, [](const Link& l) { return l.through; }>("through",
                    "The junction type the link is kept through, or None."),
                attribute<C, [](const Link& l) { return l.description; }>("description",
                    "Free documentation text, or None."),
                attribute<C, [](const Link& l) { return l.is_exclusive; }>("is_exclusive",
                    "Whether no two objects may link one target."),
                attribute<C, [](const Link& l) { return l.is_readonly; }>("is_readonly",
                    "Whether only an insert may set it, never an update."),
            },
        .methods = {},
    };
}

// The attributes follow the single link's, without is_readonly, which the multi-link record
// doesn't take. default_vexl and on_delete are accepted by the constructor but have no getter
// here.
ClassSpec multi_link_descriptor_spec() {
    using C = MultiLinkDescriptorClass;
    // C ties the getters and the constructor to one class, and make_multi_link has to return the
    // record type that the getter lambdas accept. A spec copied for a new class needs the alias,
    // the signature, the doc and the make function changed together.
    return ClassSpec{
        .constructor = &kMultiLinkNew,
        .doc = kMultiLinkDoc,
        .new_function = constructor<C, &make_multi_link>(),
        .attributes =
            {
                attribute<C, [](const MultiLink& l) { return l.name; }>("name",
                    "The link's name."),
                attribute<C, [](const MultiLink& l) { return l.target; }>("target",
                    "The target type, as `module::Name`."),
                attribute<C, [](const MultiLink& l) { return l.through; }>("through",
                    "The type whose properties are the link properties, or None."),
                attribute<C, [](const MultiLink& l) { return l.nullable; }>("nullable",
                    "The declared optionality; the storage does not depend on it."),
                attribute<C, [](const MultiLink& l) { return l.description; }>("description",
                    "Free documentation text, or None."),
                attribute<C, [](const MultiLink& l) { return l.is_exclusive; }>("is_exclusive",
                    "Whether no two objects may link one target."),
            },
        .methods = {},
    };
}

}  // namespace zorva::py::schema_classes
