// The layout of a property whose value is a tuple. Tuple-valued properties are
// compiled by the tuple constructs; every other property has no layout.
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

std::optional<ir::TupleCastShape> Compiler::resolve_property_tuple_shape(const schema::PropertyDescriptor& property) {
    std::string_view type = property.pg_type;
    if (type.ends_with("[]")) type.remove_suffix(2);
    if ((type.size() >= 7 && type.starts_with("__nt__:")) || property.tuple_members) {
        not_built("tuple-valued properties");
    }
    return std::nullopt;
}

}  // namespace zorva::compiler
