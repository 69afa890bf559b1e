#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result_shape.hpp"

namespace zorva::query {

// The shape id of a written statement over the text form of its result shape,
// kept shared so that the record and its readers hold it without copying. When a
// parameter is cast to a tuple type, the layouts follow the shape's text (after
// one more 0x1F): the layout decides what a Python value binds as, so two
// statements of one SQL text and shape whose tuples name their members in
// another order must not share the result cache's entries. The definitions of the
// schema functions the statement calls follow after 0x1E when there are any: a changed
// body changes the rows a call gives, not the statement's text.
std::shared_ptr<const std::string> derive_shape_id(
    std::string_view sql, const sql::ShapeDescriptor& shape,
    const std::vector<std::optional<sql::ParamTupleType>>& param_tuple_types = {},
    std::string_view called_definitions = {});

}  // namespace zorva::query
