#pragma once
// Plain Python values for the parts of a compiled query: the result shape, tuple
// layouts and the inference plan, as nested dicts whose key order is fixed.
#include "common/inference_plan.hpp"
#include "common/result_shape.hpp"
#include "common/shape_types.hpp"
#include "py/bind/ref.hpp"

namespace zorva::py {

Ref shape_dict(const sql::ShapeNode& node);
Ref tuple_layout_dict(const sql::ParamTupleType& layout);
Ref inference_plan_dict(const sql::InferencePlan& plan);

}  // namespace zorva::py
