#pragma once
// A loop over distinct values whose body, a free object or a tuple (named or
// not), counts for each value the rows tied to it through single links
// (`count(Book filter .author.country = c)`) or the values a walk reaches from
// such rows (`count((select Book filter .author.country = c).tags)`): each count
// one join of those counts grouped by the value, as one writes it by hand, where
// the body counted them again for every value. A value no row is tied to counts 0.
#include <optional>
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

struct GroupedCounts {
    std::string joins;  // "\nLEFT JOIN (…) AS "_count0" ON …", after the loop's rows
    ir::IrSelect body;  // the body, each such count read off its join
};

// For the loop's body `body` over the rows `source` of the loop `var`; none where
// no count of the body takes this form.
std::optional<GroupedCounts> grouped_counts(const ir::IrFor& loop, const ir::IrSelect& body, const std::string& source);

}  // namespace zorva::sql
