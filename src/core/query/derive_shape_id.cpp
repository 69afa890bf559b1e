/*
 * Hashes the SQL together with one text built from the shape and its optional additions, each set
 * off by its own control character.
 */
#include "core/query/derive_shape_id.hpp"

#include <algorithm>

#include "core/shape_id/shape_id.hpp"

namespace zorva::query {

std::shared_ptr<const std::string> derive_shape_id(
    std::string_view sql, const sql::ShapeDescriptor& shape,
    const std::vector<std::optional<sql::ParamTupleType>>& param_tuple_types, std::string_view called_definitions) {
    std::string text = sql::shape_text(shape);
    // A list without a single layout, such as two parameters both holding none, adds nothing and
    // gives the same id as an empty list.
    if (std::ranges::any_of(param_tuple_types, [](const auto& t) { return t.has_value(); })) {
        text += '\x1f';
        text += sql::param_tuple_types_text(param_tuple_types);
    }
    if (!called_definitions.empty()) {
        text += '\x1e';
        text += called_definitions;
    }
    return std::make_shared<const std::string>(shape_id::query_shape_id(sql, text));
}

}  // namespace zorva::query
