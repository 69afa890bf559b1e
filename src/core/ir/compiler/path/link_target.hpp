#pragma once
// Whether a link of a row read from its owner's table always names a row that its
// target's table holds.
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

// Every value of the link's column names a row of its target's table: the column's
// foreign key is checked at once (not deferred to the commit), and the target is
// one table (no abstract type, no type others extend, which take no foreign key).
bool link_names_target_rows(const schema::SchemaDescriptor& schema, const schema::LinkDescriptor& link,
                            const schema::TypeDescriptor& target);

// Every row of the multi-link's own table names a row of its target's table: the
// table's target column has a foreign key checked at once (not deferred to the
// commit), and the target is one table.
bool multilink_names_target_rows(const schema::SchemaDescriptor& schema, const schema::MultiLinkDescriptor& link,
                                 const schema::TypeDescriptor& target);

// The link's column is the first of an index of its owner's table (a declared
// index over all its rows, or the unique one of an exclusive link).
bool link_column_indexed(const schema::TypeDescriptor& owner, const schema::LinkDescriptor& link);

// The link is required and kept in a column whose foreign key is checked at once
// (not deferred to the commit), and the target is one table (no abstract type, no
// type others extend, which take no foreign key).
bool target_row_always_present(const schema::SchemaDescriptor& schema, const schema::LinkDescriptor& link,
                               const schema::TypeDescriptor& target);

}  // namespace zorva::compiler
