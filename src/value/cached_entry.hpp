#pragma once
// What one result-cache entry holds: the rows of one result and the tags by
// which the entry is evicted.
#include <string>
#include <vector>

#include "value/decoded_value.hpp"

namespace zorva::value {

struct CachedEntry {
    // One value per result row (the row's `result` column), in result order.
    std::vector<DecodedValue> rows;
    // The cache tags of the query that produced the rows ("schema.table").
    std::vector<std::string> tags;
};

}  // namespace zorva::value
