#pragma once
// What the SQL writer returns for one statement: the text, the work a search
// needs before it runs, and how to read column 0 of each row.
#include <optional>
#include <string>

#include "common/inference_plan.hpp"
#include "common/result_shape.hpp"

namespace zorva::sql {

struct SqlOutput {
    std::string sql;
    std::optional<InferencePlan> inference_plan;
    ShapeNode shape;
};

}  // namespace zorva::sql
