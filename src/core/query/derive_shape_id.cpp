#include "core/query/derive_shape_id.hpp"

#include "core/shape_id/shape_id.hpp"

namespace zorva::query {

std::shared_ptr<const std::string> derive_shape_id(std::string_view sql, const sql::ShapeDescriptor& shape) {
    return std::make_shared<const std::string>(shape_id::query_shape_id(sql, sql::shape_text(shape)));
}

}  // namespace zorva::query
