#pragma once
// The compile pipeline's one artefact: the SQL text of one statement with what
// the execution road, the result decoders, the result cache and the metrics need
// to know about it. Built once per successful compile and never changed, so the
// cache, the Python objects and every running task share one record by reference.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/inference_plan.hpp"
#include "common/not_null_column.hpp"
#include "common/result_shape.hpp"
#include "common/shape_types.hpp"
#include "core/analyze/shape_path_alias.hpp"
#include "core/query/global_forms.hpp"

namespace zorva::query {

using analyze::ShapePathAlias;

struct CompiledQuery {
    std::string sql;
    std::vector<std::string> param_names;  // in $1, $2, ... order
    // Parallel to param_names: the layout of each tuple-typed parameter.
    std::vector<std::optional<sql::ParamTupleType>> param_tuple_types;
    sql::ShapeNode shape;  // how to read column 0
    std::vector<std::string> warnings;
    std::optional<sql::InferencePlan> inference_plan;
    std::vector<std::string> tags;  // "schema.table", sorted, unique
    // For a statement that writes: what a null refused in a required link's or
    // link property's column means (the server names only the column).
    std::vector<sql::NotNullColumn> not_null_columns;
    std::optional<std::vector<ShapePathAlias>> analyze_paths;  // only for `analyze`
    std::shared_ptr<const std::string> shape_id;
    bool mutates = false;
    // The globals of the schema it was compiled against, which the globals
    // JSON of a run may name (none: not compiled from a schema).
    std::shared_ptr<const GlobalForms> globals;
};

using CompiledQueryRef = std::shared_ptr<const CompiledQuery>;

}  // namespace zorva::query
