// The layout of a property whose value is a tuple: a named tuple referred to by
// its `pg_type`, or the property's own members; every other property has none.
#include <fmt/format.h>

#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::compiler {

std::optional<ir::TupleCastShape> Compiler::resolve_property_tuple_shape(const schema::PropertyDescriptor& property) {
    std::string_view type = property.pg_type;
    if (type.ends_with("[]")) type.remove_suffix(2);
    if (type.starts_with(schema::tuple_type::kNamedTuplePrefix)) {
        const std::string_view name = type.substr(schema::tuple_type::kNamedTuplePrefix.size());
        const auto* nt = resolve_named_tuple(name);
        if (!nt) return std::nullopt;
        ir::TupleCastShape shape{.type_name = std::string(name), .members = {}};
        for (const auto& m : nt->members) shape.members.push_back(tuple_member_to_json_member(m));
        return shape;
    }
    if (!property.tuple_members) return std::nullopt;
    ir::TupleCastShape shape;
    for (const auto& m : *property.tuple_members) shape.members.push_back(tuple_member_to_json_member(m));
    return shape;
}

std::optional<std::pair<std::string, ir::TupleCastShape>> Compiler::property_composite(
    const schema::PropertyDescriptor& property) {
    if (property.pg_type.ends_with("[]")) return std::nullopt;
    auto shape = resolve_property_tuple_shape(property);
    const auto parts = shape && shape->type_name ? schema::split_qualified_name(*shape->type_name) : std::nullopt;
    if (!parts) return std::nullopt;
    std::string composite = schema::tuple_type::type_ref(parts->module, fmt::format("{}_t", parts->name));
    return std::pair{std::move(composite), std::move(*shape)};
}

}  // namespace zorva::compiler
