// The layout of a property whose value is a tuple: a named tuple referred to by
// its `pg_type`, or the property's own members; every other property has none.
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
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

}  // namespace zorva::compiler
