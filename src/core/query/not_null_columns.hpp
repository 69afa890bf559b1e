#pragma once
// The columns of links and link properties a schema requires, among the tables
// a statement touches, with what a null in each means.
#include <string>
#include <vector>

#include "common/not_null_column.hpp"

namespace zorva::schema {
struct SchemaDescriptor;
}

namespace zorva::query {

// For each table among `tags` ("schema.table"): the column of each required
// single link of its type ("missing value for required link 'author' of
// 'default::Post'"), and, for a link's own table, each required link property
// its link-property type declares ("missing value for required link property
// 'dose' of link 'drugs' of 'clinic::Prescription'").
std::vector<sql::NotNullColumn> not_null_columns(const schema::SchemaDescriptor& schema,
                                                 const std::vector<std::string>& tags);

}  // namespace zorva::query
