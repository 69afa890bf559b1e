#pragma once
// A free object's aggregates over the rows of one table (`{ loans := count(Loan),
// open := count(Loan filter .state = LoanState.Open) }`) read in one pass over it,
// each filtered aggregate as `count(*) FILTER (WHERE …)`, where each was a pass of
// its own. An aggregate over a table no other one reads keeps its sub-select, and
// so does the least or greatest value of a column an index leads, which one probe
// of the index finds.
#include <optional>
#include <string>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

struct AggregatePasses {
    // The passes, each one row, as FROM items joined by ", "; empty for none.
    std::string from;
    // Per field, in order: its value read off a pass, or none where it is written
    // as it stands.
    std::vector<std::optional<std::string>> values;
};

AggregatePasses aggregate_passes(const std::vector<ir::NamedIrExpr>& fields);

}  // namespace zorva::sql
