// ScalarDescriptor, EnumDescriptor, NamedTupleDescriptor and TupleMember.
#include "py/schema/classes.hpp"
#include "py/schema/common.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zorva::py::schema_classes {
namespace {

using rec::TupleMemberKind;

// ---- ScalarDescriptor ---------------------------------------------------------

const Signature kScalarNew{
    "ScalarDescriptor(name, module, base, pg_type, *, check_constraints=None, is_sequence=False)"};

// Four text converters stand in a row, so swapping two names on the left, say base and pg_type,
// would still compile and would silently store the wrong strings. ScalarDescriptor("Age",
// "default", "int", "integer", check_constraints=["VALUE >= 0"]) gives base "int", pg_type
// "integer", one constraint and is_sequence false.
rec::ScalarDescriptor make_scalar(const CallArgs& call) {
    auto [name, module, base, pg_type, check_constraints, is_sequence] =
        kScalarNew.bind(call, text, text, text, text, opt(seq(text)), boolean);
    // Designated initializers must follow the order in which the struct declares its fields, so a
    // field added here has to keep that order.
    return rec::ScalarDescriptor{
        .name = std::move(name),
        .module = std::move(module),
        .base = std::move(base),
        .pg_type = std::move(pg_type),
        .check_constraints = or_empty(std::move(check_constraints)),
        .is_sequence = is_sequence,
    };
}

using Scalar = rec::ScalarDescriptor;
constexpr std::string_view kScalarDoc =
    "A scalar type of the schema: the PostgreSQL domain `name` over `pg_type` in its module's\n"
    "schema, with the SQL conditions `check_constraints` on its VALUE; `base` records the\n"
    "query-language base type. `is_sequence` also creates the sequence `{name}_seq`, which\n"
    "`sequence_next` reads. A property of it has the pg_type `\"module\".\"Name\"`.";

// ---- EnumDescriptor -----------------------------------------------------------

const Signature kEnumNew{"EnumDescriptor(name, module, members)"};

// members has no opt around it, unlike the member list of a named tuple, so the labels are a
// required argument with no fallback to an empty list. They are stored in the order given, and
// duplicate labels are not looked for here.
rec::EnumDescriptor make_enum(const CallArgs& call) {
    auto [name, module, members] = kEnumNew.bind(call, text, text, seq(text));
    return rec::EnumDescriptor{.name = std::move(name), .module = std::move(module), .members = std::move(members)};
}

using Enum = rec::EnumDescriptor;
// The order of the labels carries meaning: PostgreSQL compares and sorts enum values by their
// position in the type, not alphabetically.
constexpr std::string_view kEnumDoc =
    "An enum type: the PostgreSQL enum `name` with the labels `members`, in order, in its\n"
    "module's schema. A property of it has the pg_type `\"module\".\"Name\"` (`\"public\".\"Mood\"` in the\n"
    "module default); a query names a label as `Mood.happy`.";

// ---- NamedTupleDescriptor -----------------------------------------------------

const Signature kNamedTupleNew{"NamedTupleDescriptor(name, module, *, members=None)"};
constexpr std::string_view kNamedTupleDoc =
    "A named tuple type: the PostgreSQL composite type `{name}_t` of its `members` (TupleMember\n"
    "objects) in its module's schema. A property of it has the pg_type `__nt__:module::Name`\n"
    "(`[]` added for an array of them).";

// Takes finished TupleMember objects, so nested shapes are built from the inside out: the
// innermost members first, then the tuple that holds them, then this descriptor. Omitting members
// gives a named tuple with an empty list.
rec::NamedTupleDescriptor make_named_tuple(const CallArgs& call) {
    auto [name, module, members] = kNamedTupleNew.bind(call, text, text, opt(seq(value_of<TupleMemberClass>)));
    // Each member already fits into a named tuple's member list (TupleMember's
    // constructor refuses deeper ones), so this list does too.
    return rec::NamedTupleDescriptor{
        .name = std::move(name),
        .module = std::move(module),
        .members = or_empty(std::move(members)),
    };
}

// ---- TupleMember --------------------------------------------------------------

const Signature kTupleMemberNew{
    "TupleMember(name, kind, *, pg_type=None, module=None, type_name=None, members=None)"};

constexpr std::string_view kTupleMemberDoc =
    "One member's type within a named-tuple/tuple-shaped value. `kind` selects\n"
    "which of `pg_type` (scalar) / `module`+`type_name` (enum, nominal named\n"
    "tuple) / `members` (nested tuple) is meaningful.";

// The companion that `kind` needs, or ValueError naming it.
std::string required(std::optional<std::string>& value, std::string_view kind, std::string_view parameter) {
    // Only absence counts as missing; an empty string is present and passes. For
    // TupleMember("mood", "enum") without a module the message reads "TupleMember(kind='enum')
    // requires module".
    if (!value) raise_value_error(fmt::format("TupleMember(kind='{}') requires {}", kind, parameter));
    // Moves the text out of the caller's optional, which afterwards still reports a value but no
    // longer holds the original text. Call this once for each companion.
    return std::move(*value);
}

// Works in three steps: bind the arguments, let `kind` choose which alternative of TupleMemberKind
// to fill, then hand name and kind to make_tuple_member, which can still refuse the result. The
// name is optional because a positional member has none.
rec::TupleMemberDescriptor make_member(const CallArgs& call) {
    auto [name, kind, pg_type, module, type_name, members] = kTupleMemberNew.bind(
        call, opt(text), text, opt(text), opt(text), opt(text), opt(seq(value_of<TupleMemberClass>)));
    // Only the companions the kind needs are read; the others are ignored.
    TupleMemberKind member_kind;
    // `kind` is compared exactly, including case. A scalar needs pg_type alone, so a module or
    // type_name passed with it causes no error and is dropped.
    if (kind == "scalar") {
        member_kind.value = TupleMemberKind::Scalar{.pg_type = required(pg_type, kind, "pg_type")};
    } else if (kind == "enum") {
        // Taking the module first fixes which error is seen: when both module and type_name are
        // missing, the message names module.
        std::string enum_module = required(module, kind, "module");
        member_kind.value = TupleMemberKind::Enum{.module = std::move(enum_module),
                                                  .name = required(type_name, kind, "type_name")};
    } else if (kind == "namedTuple") {
        // Same companions as an enum, but stored as a different alternative, since the two strings
        // alone would not tell an enum from a named tuple. Only the reference is kept: the tuple
        // it names is not looked up here, and its members are not copied in.
        std::string tuple_module = required(module, kind, "module");
        member_kind.value = TupleMemberKind::NamedTuple{.module = std::move(tuple_module),
                                                        .name = required(type_name, kind, "type_name")};
    } else if (kind == "tuple") {
        // members does not go through required(): leaving it out gives a tuple with no members
        // instead of an error, unlike the companions of the other kinds.
        member_kind.value = TupleMemberKind::Tuple{.members = or_empty(std::move(members))};
    } else {
        // Reached for every other spelling, for example "named_tuple" or "Scalar", and the message
        // repeats the text that was given. Adding a kind means adding a branch above and extending
        // the list in this message.
        raise_value_error(
            fmt::format("unknown TupleMember kind '{}' (expected scalar/enum/namedTuple/tuple)", kind));
    }
    // A nested tuple too deep for any place in a saved schema is refused here;
    // one that fits a named tuple but not a property, whose members sit deeper
    // in the saved text, is refused when the schema is assembled.
    auto member = rec::make_tuple_member(std::move(name), std::move(member_kind));
    // The error text comes from make_tuple_member and is passed on unchanged as a ValueError, at
    // the point where the Python code creates the member and not later when the schema is saved.
    if (!member) raise_value_error(member.error());
    return std::move(*member);
}

}  // namespace

// Each getter returns its field by value, so Python receives a copy. Changing the list read from
// check_constraints does not change the descriptor, and a different scalar needs a new one.
ClassSpec scalar_descriptor_spec() {
    using C = ScalarDescriptorClass;
    return ClassSpec{
        .constructor = &kScalarNew,
        .doc = kScalarDoc,
        .new_function = constructor<C, &make_scalar>(),
        // No attribute for is_sequence.
        .attributes =
            {
                attribute<C, [](const Scalar& s) { return s.name; }>("name",
                    "The scalar's name, also its domain's."),
                attribute<C, [](const Scalar& s) { return s.module; }>("module",
                    "The scalar's module."),
                attribute<C, [](const Scalar& s) { return s.base; }>("base",
                    "The query-language base type, as declared."),
                attribute<C, [](const Scalar& s) { return s.pg_type; }>("pg_type",
                    "The PostgreSQL type the domain is made over."),
                attribute<C, [](const Scalar& s) { return s.check_constraints; }>("check_constraints",
                    "The SQL conditions of the domain."),
            },
        .methods = {},
    };
}

// All three constructor arguments can be read back. The labels come out as a copy in declaration
// order, so editing that list leaves the enum as it was.
ClassSpec enum_descriptor_spec() {
    using C = EnumDescriptorClass;
    return ClassSpec{
        .constructor = &kEnumNew,
        .doc = kEnumDoc,
        .new_function = constructor<C, &make_enum>(),
        .attributes =
            {
                attribute<C, [](const Enum& e) { return e.name; }>("name",
                    "The enum's name, also its PostgreSQL type's."),
                attribute<C, [](const Enum& e) { return e.module; }>("module",
                    "The enum's module."),
                attribute<C, [](const Enum& e) { return e.members; }>("members",
                    "Its labels, in order."),
            },
        .methods = {},
    };
}

// Only name and module can be read from Python; there is no attribute for the members. Code that
// needs them in Python has to keep the TupleMember objects it passed in.
ClassSpec named_tuple_descriptor_spec() {
    using C = NamedTupleDescriptorClass;
    return ClassSpec{
        .constructor = &kNamedTupleNew,
        .doc = kNamedTupleDoc,
        .new_function = constructor<C, &make_named_tuple>(),
        .attributes =
            {
                attribute<C, [](const rec::NamedTupleDescriptor& t) { return t.name; }>("name",
                    "The tuple type's name."),
                attribute<C, [](const rec::NamedTupleDescriptor& t) { return t.module; }>("module",
                    "The tuple type's module."),
            },
        .methods = {},
    };
}

// Only the name is readable. Neither the kind nor its companions can be read back, so Python code
// cannot tell from the object whether it is, say, a scalar or an enum member.
ClassSpec tuple_member_spec() {
    using C = TupleMemberClass;
    return ClassSpec{
        .constructor = &kTupleMemberNew,
        .doc = kTupleMemberDoc,
        .new_function = constructor<C, &make_member>(),
        .attributes = {attribute<C, [](const rec::TupleMemberDescriptor& m) { return m.name; }>("name",
                    "The member's name, or None for a positional member.")},
        .methods = {},
    };
}

}  // namespace zorva::py::schema_classes
