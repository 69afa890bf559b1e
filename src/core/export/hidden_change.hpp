#pragma once
// A write confined to a type's hidden index columns (the vector columns an embedding worker
// fills, the search columns): no change of the row for the type's own triggers.
#include <string>

#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// " - 'name'" for each hidden column of the type's vector indexes, then its search indexes, in
// declared order: what a row's to_jsonb loses to compare the row without them.
std::string hidden_keys(const schema::TypeDescriptor& type);

// The condition, in a row trigger of an UPDATE, that a hidden column the table holds changed and
// every other column kept its value; empty when the table holds no hidden column. Before the row
// is written NEW does not hold the search columns' generated values yet, so there a search
// column counts as changed only when NEW holds a value of its own.
std::string hidden_only_change(const schema::TypeDescriptor& type, bool row_written);

}  // namespace zorva::export_
