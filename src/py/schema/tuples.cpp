// ScalarDescriptor, EnumDescriptor, NamedTupleDescriptor and TupleMember.
#include "py/schema/classes.hpp"
#include "py/schema/common.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>

namespace zorva::py::schema_classes {
namespace {

using rec::TupleMemberKind;

// ---- ScalarDescriptor ---------------------------------------------------------

const Signature kScalarNew{
    "ScalarDescriptor(name, module, base, pg_type, *, check_constraints=None, is_sequence=False)"};

rec::ScalarDescriptor make_scalar(const CallArgs& call) {
    auto [name, module, base, pg_type, check_constraints, is_sequence] =
        kScalarNew.bind(call, text, text, text, text, opt(seq(text)), boolean);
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

// ---- EnumDescriptor -----------------------------------------------------------

const Signature kEnumNew{"EnumDescriptor(name, module, members)"};

rec::EnumDescriptor make_enum(const CallArgs& call) {
    auto [name, module, members] = kEnumNew.bind(call, text, text, seq(text));
    return rec::EnumDescriptor{.name = std::move(name), .module = std::move(module), .members = std::move(members)};
}

using Enum = rec::EnumDescriptor;

// ---- NamedTupleDescriptor -----------------------------------------------------

const Signature kNamedTupleNew{"NamedTupleDescriptor(name, module, *, members=None)"};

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
    if (!value) raise_value_error(fmt::format("TupleMember(kind='{}') requires {}", kind, parameter));
    return std::move(*value);
}

rec::TupleMemberDescriptor make_member(const CallArgs& call) {
    auto [name, kind, pg_type, module, type_name, members] = kTupleMemberNew.bind(
        call, opt(text), text, opt(text), opt(text), opt(text), opt(seq(value_of<TupleMemberClass>)));
    // Only the companions the kind needs are read; the others are ignored.
    TupleMemberKind member_kind;
    if (kind == "scalar") {
        member_kind.value = TupleMemberKind::Scalar{.pg_type = required(pg_type, kind, "pg_type")};
    } else if (kind == "enum") {
        std::string enum_module = required(module, kind, "module");
        member_kind.value = TupleMemberKind::Enum{.module = std::move(enum_module),
                                                  .name = required(type_name, kind, "type_name")};
    } else if (kind == "namedTuple") {
        std::string tuple_module = required(module, kind, "module");
        member_kind.value = TupleMemberKind::NamedTuple{.module = std::move(tuple_module),
                                                        .name = required(type_name, kind, "type_name")};
    } else if (kind == "tuple") {
        member_kind.value = TupleMemberKind::Tuple{.members = or_empty(std::move(members))};
    } else {
        raise_value_error(
            fmt::format("unknown TupleMember kind '{}' (expected scalar/enum/namedTuple/tuple)", kind));
    }
    // A nested tuple too deep for any place in a saved schema is refused here;
    // one that fits a named tuple but not a property, whose members sit deeper
    // in the saved text, is refused when the schema is assembled.
    auto member = rec::make_tuple_member(std::move(name), std::move(member_kind));
    if (!member) raise_value_error(member.error());
    return std::move(*member);
}

}  // namespace

ClassSpec scalar_descriptor_spec() {
    using C = ScalarDescriptorClass;
    return ClassSpec{
        .constructor = &kScalarNew,
        .doc = {},
        .new_function = constructor<C, &make_scalar>(),
        // No attribute for is_sequence.
        .attributes =
            {
                attribute<C, [](const Scalar& s) { return s.name; }>("name"),
                attribute<C, [](const Scalar& s) { return s.module; }>("module"),
                attribute<C, [](const Scalar& s) { return s.base; }>("base"),
                attribute<C, [](const Scalar& s) { return s.pg_type; }>("pg_type"),
                attribute<C, [](const Scalar& s) { return s.check_constraints; }>("check_constraints"),
            },
        .methods = {},
    };
}

ClassSpec enum_descriptor_spec() {
    using C = EnumDescriptorClass;
    return ClassSpec{
        .constructor = &kEnumNew,
        .doc = {},
        .new_function = constructor<C, &make_enum>(),
        .attributes =
            {
                attribute<C, [](const Enum& e) { return e.name; }>("name"),
                attribute<C, [](const Enum& e) { return e.module; }>("module"),
                attribute<C, [](const Enum& e) { return e.members; }>("members"),
            },
        .methods = {},
    };
}

ClassSpec named_tuple_descriptor_spec() {
    using C = NamedTupleDescriptorClass;
    return ClassSpec{
        .constructor = &kNamedTupleNew,
        .doc = {},
        .new_function = constructor<C, &make_named_tuple>(),
        .attributes =
            {
                attribute<C, [](const rec::NamedTupleDescriptor& t) { return t.name; }>("name"),
                attribute<C, [](const rec::NamedTupleDescriptor& t) { return t.module; }>("module"),
            },
        .methods = {},
    };
}

ClassSpec tuple_member_spec() {
    using C = TupleMemberClass;
    return ClassSpec{
        .constructor = &kTupleMemberNew,
        .doc = kTupleMemberDoc,
        .new_function = constructor<C, &make_member>(),
        .attributes = {attribute<C, [](const rec::TupleMemberDescriptor& m) { return m.name; }>("name")},
        .methods = {},
    };
}

}  // namespace zorva::py::schema_classes
