#pragma once
// Index outbox requests: one data-modifying step per request that queues every
// row of a source step in _zorva."IndexOutbox", inside the statement that changed
// the rows, so the change and its queued work commit or fail together.
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

std::string enqueue_cte_sql(const ir::VectorEnqueueInfo& info, std::string_view source, std::string_view cte_name);
std::string enqueue_search_cte_sql(const ir::SearchEnqueueInfo& info, std::string_view source,
                                   std::string_view cte_name);

// A top-level statement's steps: "_eq{}" from 0, "_es{}" from `first` (the number
// of vector requests), so the numbers of one statement never repeat.
std::vector<std::string> enqueue_ctes(const std::vector<ir::VectorEnqueueInfo>& infos, std::string_view source);
std::vector<std::string> enqueue_search_ctes(const std::vector<ir::SearchEnqueueInfo>& infos, std::string_view source,
                                             std::size_t first);

// The steps of a statement bound under `binding` (a loop: its innermost body),
// "{binding}_eq{}" and "{binding}_es{}", reading the binding's own step. Interface
// updates and deletes queue per implementor instead and get none here.
std::vector<std::string> binding_enqueue_ctes(const ir::IrStmt& stmt, std::string_view binding);

// The search steps of one implementor's step `sub`: its own type's requests only.
std::vector<std::string> poly_enqueue_search_ctes(const std::vector<ir::SearchEnqueueInfo>& infos,
                                                  const ir::IrPolyImplementor& implementor, std::string_view sub);

// The vector steps of one implementor's step `sub`, as "{sub}_eq{}": its own type's
// requests only, since its rows are queued under its own type and index.
std::vector<std::string> poly_enqueue_vector_ctes(const std::vector<ir::VectorEnqueueInfo>& infos,
                                                  const ir::IrPolyImplementor& implementor, std::string_view sub);

}  // namespace zorva::sql
