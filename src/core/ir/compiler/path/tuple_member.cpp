// A named tuple's members read off its property's value where it stands:
// `.dims.length_cm` is `(t0.dims).length_cm` of the row the property is read
// from, as the property itself is, where a sub-select read the object's own row
// again for every member; a tuple with no value has no member either.
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/compiler/compiler.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

bool Compiler::is_named_tuple_property(const schema::PropertyDescriptor& p) {
    return (p.pg_type.starts_with("__nt__:") || p.tuple_members) && !p.pg_type.ends_with("[]");
}

ir::IrExpr Compiler::tuple_member_value(const schema::PropertyDescriptor& p, const schema::TypeDescriptor& owner,
                                        ir::IrExpr value, std::span<const parse::PathStep> members) {
    auto declared = property_tuple_members(p);
    for (const parse::PathStep& step : members) {
        const auto* field = std::get_if<parse::PathStep::Name>(&step.node);
        if (field == nullptr) fail(type_err("only field name steps are valid inside a named tuple"));
        std::optional<std::string> pg_type;
        if (declared) {
            const auto member = std::ranges::find(*declared, std::optional(field->name), &schema::TupleMemberDescriptor::name);
            if (member == declared->end()) {
                std::string names;
                for (const auto& m : *declared) {
                    if (m.name) names += (names.empty() ? "" : ", ") + *m.name;
                }
                fail(type_err(fmt::format("'{}' is not a member of tuple property '{}' on {}::{} (it has {})", field->name,
                                          p.name, owner.module, owner.name, names)));
            }
            pg_type = tuple_member_pg_type(*member);
            declared = tuple_member_members(*member);
        }
        value = ir::IrExpr::CompositeField{std::move(value), field->name, std::move(pg_type)};
    }
    return value;
}

}  // namespace zorva::compiler
