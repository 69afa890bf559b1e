#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "common/result_shape.hpp"

namespace zorva::query {

// The shape id of a written statement over the text form of its result shape,
// kept shared so that the record and its readers hold it without copying.
std::shared_ptr<const std::string> derive_shape_id(std::string_view sql, const sql::ShapeDescriptor& shape);

}  // namespace zorva::query
