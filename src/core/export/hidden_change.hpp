#pragma once
// A write confined to a type's hidden index columns (the vector columns an embedding worker
// fills, the search columns): no change of the row for the type's own triggers and signals.
#include <string>

#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// The condition, in a row trigger of an UPDATE, that no column of the row but the type's hidden
// columns (of its vector indexes, then its search indexes) changed, by each column's text: the
// row with those columns set to null, as text, is the same on both sides. Text, not equality of
// values, since a write that keeps a value's equality may still change it (1.0 to 1.00, 0 to -0).
// Empty for a type without hidden columns.
std::string visible_columns_unchanged(const schema::TypeDescriptor& type);

// The condition, in a row trigger of an UPDATE, that a hidden column the table holds changed and
// every other column kept its value; empty when the table holds no hidden column. Before the row
// is written NEW does not hold the search columns' generated values yet, so there a search
// column counts as changed only when NEW holds a value of its own.
std::string hidden_only_change(const schema::TypeDescriptor& type, bool row_written);

}  // namespace zorva::export_
