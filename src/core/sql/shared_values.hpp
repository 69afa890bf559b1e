#pragma once
// A computed value of an object's shape that its ordering reads as well (`{ n :=
// count(.<tags[is Book]) } order by .n`), computed once per row where the record
// and the ORDER BY each ran it: in a lateral sub-select that both read, or, where
// the select reads every row of its source (no filter) and the value counts the
// rows of a walk tied to the row by a backlink's key, as a join of those counts
// grouped by that key, as one writes it by hand: `count(.<book[is Loan])` over
// every book counts the loans once, grouped by book, where the sub-select probed
// the loans' index once for every book.
#include <optional>
#include <string>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql {

struct SharedValues {
    std::string joins;                 // "\nCROSS JOIN LATERAL (...) AS ..." or "\nLEFT JOIN (...) AS ... ON ..."
    std::vector<ir::IrSort> order_by;  // the order, each shared key reading the joined row
};

// The joined rows of the values the items of `order_by` share with a top-level
// computed pointer of the shape of `select` over `source` (ir::IrSort::shape_value)
// where computing one runs a query; those pointers' slots (pointer i in slot i + 1)
// become reads of them. None when no item shares one.
std::optional<SharedValues> share_shape_values(const std::vector<ir::IrSort>& order_by, const ir::IrSelect& select,
                                               const ir::IrSource& source,
                                               const std::vector<ir::IrShapePointer>& shape,
                                               std::vector<std::string>& slots);

}  // namespace zorva::sql
